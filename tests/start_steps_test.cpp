// The start's steps run in order, each as often as it asks, and the first exit code ends them.
#ifdef VELMORA_HAVE_SDL

#include "host/sdl/start_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vel {
namespace {

TEST(StartSteps, RunInOrderUntilAnExitCodeAndRepeatWhenAsked) {
    struct Case {
        const char* what;
        std::vector<int> answers;  // what step i returns (a step asking again answers kNextStep next)
        std::string ran;           // the steps that ran, in order
        int rc;
    } cases[] = {
        {"all go on", {sdl::kNextStep, sdl::kNextStep, sdl::kNextStep}, "012", sdl::kNextStep},
        {"the last one's code", {sdl::kNextStep, sdl::kNextStep, 0}, "012", 0},
        {"an exit code ends them", {sdl::kNextStep, 3, sdl::kNextStep}, "01", 3},
        {"the first fails", {4, sdl::kNextStep}, "0", 4},
        {"one runs again", {sdl::kNextStep, sdl::kStepAgain, sdl::kNextStep}, "0112", sdl::kNextStep},
        {"none", {}, "", sdl::kNextStep},
    };
    for (const Case& c : cases) {
        std::string ran;
        std::vector<int> again(c.answers.size(), 0);
        std::vector<sdl::StartStep> steps;
        for (size_t i = 0; i < c.answers.size(); ++i)
            steps.push_back([&, i] {
                ran += static_cast<char>('0' + i);
                if (c.answers[i] == sdl::kStepAgain && again[i]++ > 0) return sdl::kNextStep;
                return c.answers[i];
            });
        EXPECT_EQ(sdl::runSteps(std::move(steps)), c.rc) << c.what;
        EXPECT_EQ(ran, c.ran) << c.what;
    }
}

}  // namespace
}  // namespace vel

#endif  // VELMORA_HAVE_SDL
