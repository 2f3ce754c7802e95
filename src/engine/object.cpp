#include "engine/object.h"

#include <vector>

#ifdef VELMORA_DEAD_HANDLE_TRAP
#include <cxxabi.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#define VELMORA_SANITIZER_STACK 1
#endif
#endif

namespace vel {
namespace {

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};

// Slot 0 is never used so that a zeroed handle is empty.
std::vector<Slot>& slots() {
    static std::vector<Slot> s(1);
    return s;
}
std::vector<uint32_t>& freeSlots() {
    static std::vector<uint32_t> f;
    return f;
}

}  // namespace

Object::Object() {
    auto& s = slots();
    auto& f = freeSlots();
    if (!f.empty()) {
        slot_ = f.back();
        f.pop_back();
    } else {
        slot_ = static_cast<uint32_t>(s.size());
        s.push_back({});
    }
    s[slot_].object = this;
    generation_ = s[slot_].generation;
}

Object::~Object() {
    auto& s = slots();
    s[slot_].object = nullptr;
    // A slot whose generations are used up is retired rather than reused: a stale handle could
    // otherwise name whatever lives there next, of any type.
    if (++s[slot_].generation == 0) return;
    freeSlots().push_back(slot_);
}

#ifdef VELMORA_DEAD_HANDLE_TRAP
namespace {

// The read-only storages and the types they hold, for the fault handler (which may not allocate).
struct Guarded {
    const unsigned char* begin;
    size_t size;
    char line[256];  // what the handler writes
};
constexpr int kMaxGuarded = 512;
Guarded g_guarded[kMaxGuarded];
std::atomic<int> g_guardedCount{0};  // entries below it are complete
struct sigaction g_previous;

size_t pageRound(size_t n) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (n + page - 1) / page * page;
}

void onFault(int sig, siginfo_t* info, void* context) {
    const auto* at = static_cast<const unsigned char*>(info->si_addr);
    const int n = g_guardedCount.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) {
        const Guarded& g = g_guarded[i];
        if (at < g.begin || at >= g.begin + g.size) continue;
        (void)!write(STDERR_FILENO, g.line, std::strlen(g.line));
#ifdef VELMORA_SANITIZER_STACK
        __sanitizer_print_stack_trace();
#else
        void* frames[64];
        backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
#endif
        std::abort();
    }
    // Not a dead handle's: whoever handled the fault before (the sanitizer's report, or the default).
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction) return g_previous.sa_sigaction(sig, info, context);
    }
    sigaction(SIGSEGV, &g_previous, nullptr);  // the faulting instruction runs again under it
}

}  // namespace

unsigned char* detail::guardedStorage(size_t size, const std::type_info& type) {
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    const int n = g_guardedCount.load(std::memory_order_relaxed);
    if (n == 0) {
        struct sigaction a {};
        a.sa_sigaction = &onFault;
        a.sa_flags = SA_SIGINFO;
        sigemptyset(&a.sa_mask);
        sigaction(SIGSEGV, &a, &g_previous);
    }
    const size_t bytes = pageRound(size);
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED || n == kMaxGuarded) {
        std::fprintf(stderr, "velmora: no room for the dead handles of a type\n");
        std::abort();
    }
    Guarded& g = g_guarded[n];
    g.begin = static_cast<unsigned char*>(p);
    g.size = bytes;
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::snprintf(g.line, sizeof g.line,
                  "velmora: a write through a dead Handle<%s> (empty, or its target is gone); where:\n",
                  status == 0 && name ? name : type.name());
    std::free(name);
    g_guardedCount.store(n + 1, std::memory_order_release);
    return static_cast<unsigned char*>(p);
}

void detail::openStorage(unsigned char* bytes, size_t size, bool writable) {
    mprotect(bytes, pageRound(size), writable ? PROT_READ | PROT_WRITE : PROT_READ);
}
#else
unsigned char* detail::guardedStorage(size_t, const std::type_info&) {
    return nullptr;
}
void detail::openStorage(unsigned char*, size_t, bool) {}
#endif

Object* detail::lookupObject(uint32_t slot, uint32_t generation) {
    auto& s = slots();
    if (generation == 0 || slot >= s.size()) return nullptr;
    const Slot& e = s[slot];
    return e.generation == generation ? e.object : nullptr;
}

}  // namespace vel
