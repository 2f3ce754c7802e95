// JSON views of the store, the scene and single entities, for scripts' `dump` command.
#pragma once

#include <string>

#include "engine/reflect.h"

namespace vel {

class Entity;
class Scene;
class Store;

// {"KEY": VALUE, …} in sorted key order.
std::string dumpStore(const Store& store);
// {"scene": NAME, "entities": [root entities with their children]}; `null` scene gives no entities.
std::string dumpScene(const Scene* scene);
// One entity and everything below it: name, tag, active flags, position, UI rectangle, components with
// their described fields and actions, children.
std::string dumpEntity(const Entity& e);
// {"CLASS": {fields…}} for a statics class.
std::string dumpStatics(const std::string& className, StaticsDescription describe);

}  // namespace vel
