#include "host/sdl/start_steps.h"

#include <utility>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace vel::sdl {

#ifdef __EMSCRIPTEN__

namespace {

EM_JS(void, pageStepStarts, (const char* name), {
    if (Module.velmoraStartStep) Module.velmoraStartStep(UTF8ToString(name));
});

struct Pending {
    std::vector<StartStep> steps;
    size_t next = 0;
};

// Runs the next step; the one after it goes to a task of its own. A step that never returns (the
// last, which hands the page's frames to the game's loop) leaves the rest here for good.
void runNext(void* arg) {
    auto* p = static_cast<Pending*>(arg);
    const int rc = p->steps[p->next]();
    if (rc != kStepAgain) ++p->next;
    if ((rc == kNextStep || rc == kStepAgain) && p->next < p->steps.size()) {
        emscripten_async_call(runNext, p, 0);
        return;
    }
    delete p;
}

}  // namespace

int runSteps(std::vector<StartStep> steps) {
    if (steps.empty()) return kNextStep;
    runNext(new Pending{std::move(steps)});
    return kNextStep;
}

void stepStarts(const char* name) {
    pageStepStarts(name);
}

#else

int runSteps(std::vector<StartStep> steps) {
    for (StartStep& step : steps) {
        int rc = kStepAgain;
        while (rc == kStepAgain) rc = step();
        if (rc != kNextStep) return rc;
    }
    return kNextStep;
}

void stepStarts(const char*) {}

#endif

}  // namespace vel::sdl
