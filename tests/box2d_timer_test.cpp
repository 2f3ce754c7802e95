// The physics service replaces Box2D's profiling timer with one that reads no clock (see the end of
// services/physics/physics.cpp). Both kinds of caller must reach the replacement: code of ours that builds a
// b2Timer, and Box2D's own step, which times its phases for b2World::GetProfile.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

constexpr auto kPause = std::chrono::milliseconds(3);  // far above any clock's resolution

// Stalls inside the step, in the middle of the phases Box2D times.
struct SlowListener final : b2ContactListener {
    int begins = 0;
    void BeginContact(b2Contact*) override {
        ++begins;
        std::this_thread::sleep_for(kPause);
    }
};

TEST(Box2DTimer, ATimerOfOurOwnReadsNothing) {
    b2Timer timer;
    std::this_thread::sleep_for(kPause);
    EXPECT_EQ(timer.GetMilliseconds(), 0.0f);
    timer.Reset();
    std::this_thread::sleep_for(kPause);
    EXPECT_EQ(timer.GetMilliseconds(), 0.0f);
}

TEST(Box2DTimer, TheStepsProfileReadsNothingAcrossAStall) {
    b2World world(b2Vec2(0.0f, 0.0f));
    SlowListener listener;
    world.SetContactListener(&listener);
    b2PolygonShape square;
    square.SetAsBox(0.5f, 0.5f);
    for (float x : {0.0f, 0.5f}) {  // overlapping from the start: they touch in the first step
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(x, 0.0f);
        world.CreateBody(&def)->CreateFixture(&square, 1.0f);
    }
    world.Step(1.0f / 60.0f, 8, 3);  // the profile is of the last step: this one
    ASSERT_EQ(listener.begins, 1) << "the stall never happened inside the step";
    const b2Profile& p = world.GetProfile();
    EXPECT_EQ(p.step, 0.0f);
    EXPECT_EQ(p.collide, 0.0f);
    EXPECT_EQ(p.solve, 0.0f);
}

}  // namespace
