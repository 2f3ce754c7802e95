// Counts every heap allocation of the benchmark program that includes this header (include it in one
// file per program: it replaces the global operator new and delete).
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

// Allocations through operator new so far.
inline std::atomic<size_t> gNewCalls{0};

// GCC takes the malloc/free pairing below for a new/free mismatch; it is the intended pairing.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    gNewCalls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
