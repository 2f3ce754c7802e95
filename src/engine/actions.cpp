/*
 * Finds actions by name through a component's describe() and runs them at once or wraps them for
 * buttons. The closures hold handles, so they may outlive their target.
 */
#include "engine/actions.h"

#include "engine/engine.h"
#include "engine/entity.h"

namespace vel {

bool invokeAction(Component& c, const std::string& name, int32_t arg) {
    return runAction(findAction([&c](Describer& d) { c.describe(d); }, name), arg);
}

bool hasAction(Component& c, const std::string& name) {
    return !std::holds_alternative<std::monostate>(findAction([&c](Describer& d) { c.describe(d); }, name));
}

std::function<void()> bindAction(Component* c, std::string name, int32_t arg) {
    if (!c || !hasAction(*c, name)) {
        std::string why =
            "a button names the action \"" + name + "\", which " +
            (c ? std::string(c->typeName()) + " does not have" : std::string("has no component"));
        // Without a component, the engine's current scene is asked instead. With neither scene nor
        // engine, nothing is reported; a closure is returned in every case.
        Scene* s = c ? c->entity().scene() : nullptr;
        if (!s && Engine::exists()) s = engine().scene();
        if (s && s->assembling())
            s->refuse(std::move(why));
        else if (Engine::exists())
            engine().log.line("velmora: " + why);
    }
    Handle<Component> h(c);
    // The name is looked up again on each call, so an unknown one does nothing.
    return [h, name = std::move(name), arg] {
        if (Component* t = h.get()) invokeAction(*t, name, arg);
    };
}

std::function<void()> bindSetActive(Entity* e, bool active) {
    Handle<Entity> h(e);
    return [h, active] {
        if (Entity* t = h.get()) t->setActive(active);
    };
}

}  // namespace vel
