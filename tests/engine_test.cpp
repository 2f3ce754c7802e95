#include <gtest/gtest.h>

#include "platform/engine.h"

namespace vel {
namespace {
TEST(Engine, FrameAdvancesScaledTime) {
    Engine e;
    e.time.timeScale = 0.5f;
    e.frame(0.1f);
    EXPECT_FLOAT_EQ(e.time.deltaTime, 0.05f);
    EXPECT_NEAR(e.time.time, 0.05, 1e-9);
}
}  // namespace
}  // namespace vel
