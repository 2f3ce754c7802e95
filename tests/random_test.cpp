// The engine's random numbers: ranges keep their bounds and a seed repeats its sequence.
#include "engine/random.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vel {
namespace {

TEST(Random, RangesStayInsideTheirBoundsAndRepeatWithTheSeed) {
    Random a(42), b(42);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 20000; ++i) {
        const int32_t v = a.Range(1, 22);
        ASSERT_GE(v, 1);
        ASSERT_LT(v, 22);
        sawLow |= v == 1;
        sawHigh |= v == 21;
        EXPECT_EQ(v, b.Range(1, 22));
        const float f = a.Range(-2.0f, 2.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 2.0f);
        b.Range(-2.0f, 2.0f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_EQ(a.Range(5, 5), 5);
    EXPECT_EQ(a.Range(5, 3), 5);
}

}  // namespace
}  // namespace vel
