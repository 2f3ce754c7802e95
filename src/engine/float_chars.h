// Shortest round-trip text of floating-point numbers, and parsing them back, with the exact results
// of std::to_chars(first, last, value) and std::from_chars(first, last, value, general). Standard
// libraries without the floating-point overloads (the browser build's) get them from here through
// src/compat/web/charconv; the native build tests this code against its own library.
#pragma once

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>

namespace vel::floatchars {

struct ToResult {
    char* ptr;
    std::errc ec;
};
struct FromResult {
    const char* ptr;
    std::errc ec;
};

namespace detail {

template <class T>
T parseC(const char* s, char** end) {
    if constexpr (std::is_same_v<T, float>)
        return std::strtof(s, end);
    else
        return std::strtod(s, end);
}

// Decimal digits and exponent of `v` (finite, > 0) with `digits` significant digits, correctly
// rounded: v ~= 0.d1d2...dn * 10^(exp+1), i.e. d1.d2... * 10^exp.
inline void scientific(double v, int digits, char* out, int& len, int& exp) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, v);
    len = 0;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') out[len++] = *p;
    exp = std::atoi(p + 1);
}

template <class T>
bool roundTrips(const char* digits, int len, int exp, T v) {
    char buf[64];
    std::memcpy(buf, digits, static_cast<size_t>(len));
    std::snprintf(buf + len, sizeof buf - static_cast<size_t>(len), "e%d", exp - len + 1);
    return parseC<T>(buf, nullptr) == v;
}

// Adds `delta` (+1 or -1) to the last digit, carrying; false when the result leaves the digit count.
inline bool bump(char* d, int len, int& exp, int delta) {
    int i = len - 1;
    if (delta > 0) {
        while (i >= 0 && d[i] == '9') d[i--] = '0';
        if (i < 0) {
            d[0] = '1';  // 99..9 + 1 = 100..0: one more power of ten, same length
            ++exp;
            return true;
        }
        ++d[i];
    } else {
        while (i >= 0 && d[i] == '0') d[i--] = '9';
        if (i < 0) return false;
        --d[i];
        if (d[0] == '0') return false;  // the candidate lost a digit: a shorter length covers it
    }
    return true;
}

// |candidate - v| compared in long double: which of two equal-length candidates lies nearer.
inline long double distance(const char* digits, int len, int exp, long double v) {
    char buf[64];
    std::memcpy(buf, digits, static_cast<size_t>(len));
    std::snprintf(buf + len, sizeof buf - static_cast<size_t>(len), "e%d", exp - len + 1);
    return std::fabs(std::strtold(buf, nullptr) - v);
}

}  // namespace detail

// Same text as std::to_chars(first, last, v): the fewest significant digits that read back as `v`,
// written plainly or in exponent form, whichever is shorter (plainly on a tie).
template <class T>
ToResult toChars(char* first, char* last, T v) {
    static_assert(std::is_floating_point_v<T>);
    char out[400];
    int n = 0;
    if (std::signbit(v)) out[n++] = '-';
    if (std::isnan(v)) {
        std::memcpy(out + n, "nan", 3);
        n += 3;
    } else if (std::isinf(v)) {
        std::memcpy(out + n, "inf", 3);
        n += 3;
    } else if (v == 0) {
        out[n++] = '0';
    } else {
        const T a = std::fabs(v);
        constexpr int kMaxDigits = std::is_same_v<T, float> ? 9 : 17;
        char digits[32];
        int len = 0, exp = 0;
        for (int p = 1; p <= kMaxDigits; ++p) {
            detail::scientific(static_cast<double>(a), p, digits, len, exp);
            if (detail::roundTrips<T>(digits, len, exp, a)) break;
            // Next to a power of two the interval that reads back as `a` is lopsided: a neighbour of
            // the nearest candidate may read back even when the nearest one does not.
            char up[32], down[32];
            int eu = exp, ed = exp;
            std::memcpy(up, digits, static_cast<size_t>(len));
            std::memcpy(down, digits, static_cast<size_t>(len));
            bool okUp = detail::bump(up, len, eu, +1) && detail::roundTrips<T>(up, len, eu, a);
            const bool okDown = detail::bump(down, len, ed, -1) && detail::roundTrips<T>(down, len, ed, a);
            if (okUp && okDown) {
                const long double la = static_cast<long double>(a);
                if (detail::distance(down, len, ed, la) <= detail::distance(up, len, eu, la)) okUp = false;
            }
            if (okUp) {
                std::memcpy(digits, up, static_cast<size_t>(len));
                exp = eu;
                break;
            }
            if (okDown) {
                std::memcpy(digits, down, static_cast<size_t>(len));
                exp = ed;
                break;
            }
        }
        while (len > 1 && digits[len - 1] == '0') --len;
        // Exponent form: d[.ddd]e±XX (at least two exponent digits).
        char sci[48];
        int sn = 0;
        sci[sn++] = digits[0];
        if (len > 1) {
            sci[sn++] = '.';
            for (int i = 1; i < len; ++i) sci[sn++] = digits[i];
        }
        sn += std::snprintf(sci + sn, sizeof sci - static_cast<size_t>(sn), "e%c%02d", exp < 0 ? '-' : '+',
                            exp < 0 ? -exp : exp);
        // Plain form: the digits around a decimal point, padded with zeros.
        const int plainLen = exp >= 0 ? (len > exp + 1 ? len + 1 : exp + 1) : (1 - exp + len);
        if (sn < plainLen) {
            std::memcpy(out + n, sci, static_cast<size_t>(sn));
            n += sn;
        } else if (exp >= len - 1) {
            // A whole number is written with all of its digits, exactly (as printf's %.0f does).
            n += std::snprintf(out + n, sizeof out - static_cast<size_t>(n), "%.0f", static_cast<double>(a));
        } else if (exp >= 0) {
            for (int i = 0; i <= exp || i < len; ++i) {
                if (i == exp + 1) out[n++] = '.';
                out[n++] = i < len ? digits[i] : '0';
            }
        } else {
            out[n++] = '0';
            out[n++] = '.';
            for (int i = 0; i < -exp - 1; ++i) out[n++] = '0';
            for (int i = 0; i < len; ++i) out[n++] = digits[i];
        }
    }
    if (last - first < n) return {last, std::errc::value_too_large};
    std::memcpy(first, out, static_cast<size_t>(n));
    return {first + n, std::errc{}};
}

// Same result as std::from_chars(first, last, v, std::chars_format::general): an optional '-', then
// decimal digits with an optional point and exponent, or inf/infinity/nan/nan(chars) in any case.
// No leading '+' or space. `v` is only written on success.
template <class T>
FromResult fromChars(const char* first, const char* last, T& v) {
    static_assert(std::is_floating_point_v<T>);
    const char* p = first;
    if (p != last && *p == '-') ++p;
    auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    auto word = [&](const char* at, const char* w) {
        const size_t n = std::strlen(w);
        if (static_cast<size_t>(last - at) < n) return false;
        for (size_t i = 0; i < n; ++i)
            if (lower(at[i]) != w[i]) return false;
        return true;
    };
    const bool neg = p != first;
    if (word(p, "inf")) {
        const char* end = word(p, "infinity") ? p + 8 : p + 3;
        v = neg ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
        return {end, std::errc{}};
    }
    if (word(p, "nan")) {
        const char* end = p + 3;
        if (end != last && *end == '(') {
            const char* q = end + 1;
            while (q != last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_')) ++q;
            if (q != last && *q == ')') end = q + 1;
        }
        v = neg ? -std::numeric_limits<T>::quiet_NaN() : std::numeric_limits<T>::quiet_NaN();
        return {end, std::errc{}};
    }
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const char* q = p;
    int mantissaDigits = 0;
    bool nonzero = false;
    while (q != last && digit(*q)) nonzero |= *q != '0', ++q, ++mantissaDigits;
    if (q != last && *q == '.') {
        ++q;
        while (q != last && digit(*q)) nonzero |= *q != '0', ++q, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return {first, std::errc::invalid_argument};
    if (q != last && (*q == 'e' || *q == 'E')) {
        const char* e = q + 1;
        if (e != last && (*e == '+' || *e == '-')) ++e;
        if (e != last && digit(*e)) {
            while (e != last && digit(*e)) ++e;
            q = e;
        }
    }
    // strtod wants a terminated string; long inputs are rare (scenario numbers), so copy on the heap
    // only past the stack buffer.
    const size_t n = static_cast<size_t>(q - first);
    char stackBuf[128];
    char* buf = n < sizeof stackBuf ? stackBuf : static_cast<char*>(std::malloc(n + 1));
    if (!buf) return {first, std::errc::not_enough_memory};
    std::memcpy(buf, first, n);
    buf[n] = 0;
    errno = 0;
    const T r = detail::parseC<T>(buf, nullptr);
    const int err = errno;
    if (buf != stackBuf) std::free(buf);
    if (err == ERANGE && (std::isinf(r) || (r == 0 && nonzero))) return {q, std::errc::result_out_of_range};
    v = r;
    return {q, std::errc{}};
}

}  // namespace vel::floatchars
