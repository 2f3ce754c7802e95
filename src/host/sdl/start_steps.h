// A session's start as a few steps, each a piece of work of its own. In the page, whose one thread
// also answers the player, every step runs in a task of its own, so that no single task holds the page
// up for long; elsewhere the steps simply run one after another.
#pragma once

#include <functional>
#include <vector>

namespace vel::sdl {

// What a step returns to let the next one run, or to run once more (in a task of its own again); any
// other value is an exit code that ends the start.
constexpr int kNextStep = -1;
constexpr int kStepAgain = -2;
using StartStep = std::function<int()>;

// Runs `steps` in order (each as often as it asks) until one returns an exit code, and returns that code
// (kNextStep when every step went on). In the page only the first step runs before this returns: the others
// follow in tasks of their own, and what this returns means nothing (the page's game has no exit code).
int runSteps(std::vector<StartStep> steps);

// Each step tells the page where it starts (the page's test checks that each ran in a task of its own).
void stepStarts(const char* name);

}  // namespace vel::sdl
