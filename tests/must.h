// What a test cannot go on without: a missing entity or component fails the test with its name instead
// of being dereferenced as a null pointer.
#pragma once

#include <stdexcept>
#include <string>

namespace vel::testing_support {

template <class T>
T* must(T* p, const char* what) {
    if (p == nullptr) throw std::runtime_error(std::string("missing: ") + what);
    return p;
}

}  // namespace vel::testing_support
