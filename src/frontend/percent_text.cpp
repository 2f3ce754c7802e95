#include "frontend/percent_text.h"

#include <cmath>
#include <cstdio>

namespace vel {
namespace {

// Decimal text of |x| with exactly two decimals, rounded half away from zero on the exact value.
std::string twoDecimals(double x) {
    x = std::fabs(x);
    // The third decimal of the exact expansion decides: 5 or more rounds up (a tie included). Printing
    // far past it keeps printf's own rounding away from that digit.
    // At most 309 integer digits, the point and 80 decimals for any finite double.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.80f", x);
    std::string s(buf);
    const size_t dot = s.find('.');
    const bool up = s[dot + 3] >= '5';
    s.resize(dot + 3);
    if (up) {
        size_t i = s.size();
        for (;;) {
            if (i == 0) {
                s.insert(s.begin(), '1');
                break;
            }
            --i;
            if (s[i] == '.') continue;
            if (s[i] == '9') {
                s[i] = '0';
                continue;
            }
            ++s[i];
            break;
        }
    }
    return s;
}

}  // namespace

std::string percentText(double value) {
    if (std::isnan(value)) return "0.00 %";
    const double scaled = value * 100.0;
    if (std::isinf(scaled)) return "\u2014";
    const std::string digits = twoDecimals(scaled);
    const size_t dot = digits.find('.');
    std::string out;
    if (value < 0 && digits.find_first_not_of("0.") != std::string::npos) out += '-';
    for (size_t i = 0; i < dot; ++i) {
        if (i > 0 && (dot - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    out.append(digits, dot, std::string::npos);
    out += " %";
    return out;
}

}  // namespace vel
