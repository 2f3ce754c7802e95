// What a host with an unchanging screen sleeps until (Engine::nextRoutineAt): the end of the earliest
// routine's wait, and nothing once no routine waits.
#include <gtest/gtest.h>

#include <limits>

#include "engine/entity.h"
#include "engine/routine.h"
#include "runtime/engine.h"

namespace vel {
namespace {

class Waiter : public Behaviour {
    VEL_COMPONENT(Waiter)
  public:
    float wait = 1;
    void Start() override { startCoroutine(run()); }
    Routine run() {
        for (;;) co_await WaitSeconds{wait};
    }
};

TEST(NextRoutineAt, TheEarliestWaitsEndNoneOnceNothingWaits) {
    registerScene("test_two_waiters", [](Scene& s) {
        s.createEntity("Slow")->addComponent<Waiter>()->wait = 2.0f;
        s.createEntity("Fast")->addComponent<Waiter>()->wait = 0.5f;
    });
    Engine e;
    const double none = std::numeric_limits<double>::infinity();
    EXPECT_EQ(e.nextRoutineAt(), none);
    e.loadSceneNow("test_two_waiters");
    e.frame(0.1f);  // both start and wait
    EXPECT_NEAR(e.nextRoutineAt(), e.time.time + 0.5, 1e-6);
    e.destroy(e.scene()->find("Fast"));
    e.frame(0.1f);
    EXPECT_NEAR(e.nextRoutineAt(), e.time.time + 1.9, 1e-5);
    e.destroy(e.scene()->find("Slow"));
    e.frame(0.1f);
    EXPECT_EQ(e.nextRoutineAt(), none);
}

}  // namespace
}  // namespace vel
