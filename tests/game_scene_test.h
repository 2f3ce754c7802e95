// A fixture for tests of the real scene "game": a quiet session with the scene loaded, headless.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/session.h"

namespace vel::testing_support {

class GameSceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        SessionOptions o;
        o.quietLog = true;
        ASSERT_TRUE(session.open(o, error)) << error;
        engine().loadSceneNow("game");
    }
    Engine& engine() { return session.engine(); }
    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) engine().frame(dt);
    }
    Session session;
};

}  // namespace vel::testing_support
