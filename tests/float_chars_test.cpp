// Numbers are printed and read the same way in every build: the browser build's standard library lacks
// the floating-point std::to_chars/std::from_chars and gets them from engine/float_chars.h. The
// table tests run in both builds against std::; the sweep compares the fallback with the native
// library over many values.
#include "engine/float_chars.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

template <class T>
std::string stdText(T v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("<error>");
}

template <class T>
std::string fallbackText(T v) {
    char buf[64];
    auto r = vel::floatchars::toChars(buf, buf + sizeof buf, v);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("<error>");
}

struct Printed {
    double value;
    bool asFloat;
    const char* text;
};

// What the game prints: scenario values, dumps, counters. Plain vs exponent form, ties, ±0, limits.
const Printed kPrinted[] = {
    {0.0, true, "0"},
    {-0.0, true, "-0"},
    {1.0, true, "1"},
    {0.1, true, "0.1"},
    {0.1, false, "0.1"},
    {1.0 / 3, true, "0.33333334"},
    {1.0 / 3, false, "0.3333333333333333"},
    {-2.5, true, "-2.5"},
    {100.0, true, "100"},
    {123456.0, true, "123456"},
    {1e10, true, "1e+10"},
    {1e16, false, "1e+16"},
    {12345678901.0, false, "12345678901"},
    {0.001, true, "0.001"},
    {0.0001, true, "1e-04"},  // five characters beat six
    {0.00001, true, "1e-05"},
    {1.5e-7, true, "1.5e-07"},
    {1e21, false, "1e+21"},
    {3.4028234663852886e38, true, "3.4028235e+38"},
    {1.17549435e-38, true, "1.1754944e-38"},
    {1.401298464324817e-45, true, "1e-45"},
    {4.9406564584124654e-324, false, "5e-324"},
    {1.7976931348623157e308, false, "1.7976931348623157e+308"},
    {9.999999747378752e-06, true, "1e-05"},
    {16777216.0, true, "16777216"},
    {0.30000000000000004, false, "0.30000000000000004"},
    {std::numeric_limits<double>::infinity(), false, "inf"},
    {-std::numeric_limits<double>::infinity(), true, "-inf"},
};

TEST(FloatChars, PrintsTheShortestTextThatReadsBack) {
    for (const auto& c : kPrinted) {
        SCOPED_TRACE(c.text);
        if (c.asFloat) {
            EXPECT_EQ(stdText(static_cast<float>(c.value)), c.text);
            EXPECT_EQ(fallbackText(static_cast<float>(c.value)), c.text);
        } else {
            EXPECT_EQ(stdText(c.value), c.text);
            EXPECT_EQ(fallbackText(c.value), c.text);
        }
    }
    EXPECT_EQ(stdText(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(fallbackText(std::numeric_limits<float>::quiet_NaN()), "nan");
}

TEST(FloatChars, ReportsABufferTooSmall) {
    char buf[4];
    auto r = vel::floatchars::toChars(buf, buf + sizeof buf, 123.25);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
    EXPECT_EQ(r.ptr, buf + sizeof buf);
    auto s = std::to_chars(buf, buf + sizeof buf, 123.25);
    EXPECT_EQ(s.ec, std::errc::value_too_large);
}

struct Parsed {
    const char* text;
    std::errc ec;
    size_t used;   // characters consumed
    double value;  // checked when ec is success
};

const Parsed kParsed[] = {
    {"0", std::errc(), 1, 0.0},
    {"-0", std::errc(), 2, -0.0},
    {"2.5", std::errc(), 3, 2.5},
    {"-2.5e3", std::errc(), 6, -2500.0},
    {"1E-2", std::errc(), 4, 0.01},
    {".5", std::errc(), 2, 0.5},
    {"5.", std::errc(), 2, 5.0},
    {"7e", std::errc(), 1, 7.0},  // an exponent without digits is not part of the number
    {"7e+", std::errc(), 1, 7.0},
    {"1.5x", std::errc(), 3, 1.5},  // stops at the first character that does not belong
    {"0.1000000000000000055511151231257827", std::errc(), 36, 0.1},
    {"inf", std::errc(), 3, std::numeric_limits<double>::infinity()},
    {"-Infinity", std::errc(), 9, -std::numeric_limits<double>::infinity()},
    {"infin", std::errc(), 3, std::numeric_limits<double>::infinity()},
    {"4.9406564584124654e-324", std::errc(), 23, 4.9406564584124654e-324},
    {"", std::errc::invalid_argument, 0, 0},
    {"+1", std::errc::invalid_argument, 0, 0},
    {" 1", std::errc::invalid_argument, 0, 0},
    {"-", std::errc::invalid_argument, 0, 0},
    {".", std::errc::invalid_argument, 0, 0},
    {"e5", std::errc::invalid_argument, 0, 0},
    {"1e400", std::errc::result_out_of_range, 5, 0},
    {"-1e400", std::errc::result_out_of_range, 6, 0},
    {"1e-400", std::errc::result_out_of_range, 6, 0},
};

TEST(FloatChars, ReadsNumbersLikeTheStandardLibrary) {
    for (const auto& c : kParsed) {
        SCOPED_TRACE(c.text);
        const char* b = c.text;
        const char* e = c.text + std::strlen(c.text);
        double viaStd = 42, viaFallback = 42;
        auto rs = std::from_chars(b, e, viaStd, std::chars_format::general);
        auto rf = vel::floatchars::fromChars(b, e, viaFallback);
        EXPECT_EQ(rs.ec, c.ec);
        EXPECT_EQ(rf.ec, c.ec);
        EXPECT_EQ(rs.ptr - b, static_cast<std::ptrdiff_t>(c.used));
        EXPECT_EQ(rf.ptr - b, static_cast<std::ptrdiff_t>(c.used));
        if (c.ec == std::errc()) {
            EXPECT_EQ(std::memcmp(&viaStd, &c.value, sizeof c.value), 0) << viaStd;
            EXPECT_EQ(std::memcmp(&viaFallback, &c.value, sizeof c.value), 0) << viaFallback;
        } else {
            EXPECT_EQ(viaStd, 42);  // untouched on failure
            EXPECT_EQ(viaFallback, 42);
        }
    }
    const char nanText[] = "nan(x1)";
    float nanValue = 0;
    auto r = vel::floatchars::fromChars(nanText, nanText + 7, nanValue);
    EXPECT_EQ(r.ec, std::errc());
    EXPECT_EQ(r.ptr, nanText + 7);
    EXPECT_TRUE(std::isnan(nanValue));
}

// Against the native library on many numbers of every magnitude (only where both exist).
template <class T, class Bits>
void sweep(int count) {
    std::mt19937_64 rng(20261224);
    int mismatches = 0;
    for (int i = 0; i < count && mismatches < 10; ++i) {
        Bits bits = static_cast<Bits>(rng());
        T v;
        std::memcpy(&v, &bits, sizeof v);
        if (i % 4 == 0)
            v = std::ldexp(static_cast<T>(1), static_cast<int>(rng() % 200) - 100);  // powers of two
        if (i % 4 == 1) v = static_cast<T>(static_cast<int64_t>(rng() % 2000001) - 1000000) / 100;
        if (std::isnan(v)) continue;
        const std::string a = stdText(v), b = fallbackText(v);
        if (a != b) {
            ADD_FAILURE() << "printing " << a << " gave " << b;
            ++mismatches;
        }
        T back = 0;
        auto r = vel::floatchars::fromChars(b.data(), b.data() + b.size(), back);
        if (r.ec != std::errc() || r.ptr != b.data() + b.size() || std::memcmp(&back, &v, sizeof v) != 0) {
            ADD_FAILURE() << "reading " << b << " back did not give the same number";
            ++mismatches;
        }
    }
}

// In the browser build std:: is the fallback itself, and the sweep checks that every text reads back.
TEST(FloatChars, AgreesWithTheNativeLibraryOverAWideSweep) {
#ifdef __EMSCRIPTEN__
    constexpr int kCount = 5000;  // the browser build's printf and strtod are slow under Node
#else
    constexpr int kCount = 50000;
#endif
    sweep<float, uint32_t>(kCount);
    sweep<double, uint64_t>(kCount);
}

}  // namespace
