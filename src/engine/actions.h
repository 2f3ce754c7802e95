// Running a component's public actions by name (UI bindings and scripts).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/component.h"

namespace vel {

// Runs the action `name` of `c`; `arg` goes to actions that take an integer. False when there is none.
bool invokeAction(Component& c, const std::string& name, int32_t arg = 0);
// True when `c` describes an action called `name`.
bool hasAction(Component& c, const std::string& name);
// A closure for a button: runs the action while the component exists, does nothing afterwards. A
// binding to an action `c` does not have (or to no component) is a mistake: while a scene is built it
// refuses that scene, later it is a line in the log.
std::function<void()> bindAction(Component* c, std::string name, int32_t arg = 0);
// A closure that shows or hides an entity while it exists.
std::function<void()> bindSetActive(Entity* e, bool active);

}  // namespace vel
