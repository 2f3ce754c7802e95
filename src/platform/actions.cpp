/*
 * Looks up a component's public action by name and runs it, and builds callbacks for later use.
 * Each lookup passes a small finder to the component's describe(), which offers its actions one by
 * one. The finder keeps the first match, and the call happens after describe() has returned. The
 * bound callbacks hold handles instead of pointers and do nothing once the handle yields null.
 */
#include "platform/actions.h"

#include "platform/entity.h"

namespace vel {
namespace {

// Holds the name by reference, so the string must outlive the finder. The first match wins and
// fills one of the two slots.
class ActionFinder : public NullDescriber {
  public:
    explicit ActionFinder(const std::string& name) : name_(name) {}
    void action(const char* n, std::function<void()> fn) override {
        if (!found && name_ == n) plain = std::move(fn), found = true;
    }
    void action(const char* n, std::function<void(int32_t)> fn) override {
        if (!found && name_ == n) withInt = std::move(fn), found = true;
    }
    using NullDescriber::field;
    bool found = false;
    std::function<void()> plain;
    std::function<void(int32_t)> withInt;

  private:
    const std::string& name_;
};

}  // namespace

// The argument is dropped when the match takes none. The result tells whether the name was found.
bool invokeAction(Component& c, const std::string& name, int32_t arg) {
    ActionFinder f(name);
    c.describe(f);
    if (f.plain)
        f.plain();
    else if (f.withInt)
        f.withInt(arg);
    return f.found;
}

bool hasAction(Component& c, const std::string& name) {
    ActionFinder f(name);
    c.describe(f);
    return f.found;
}

// The name is copied into the closure, because each call searches for the action again.
std::function<void()> bindAction(Component* c, std::string name, int32_t arg) {
    Handle<Component> h(c);
    return [h, name = std::move(name), arg] {
        if (Component* t = h.get()) invokeAction(*t, name, arg);
    };
}

std::function<void()> bindSetActive(Entity* e, bool active) {
    Handle<Entity> h(e);
    return [h, active] {
        if (Entity* t = h.get()) t->SetActive(active);
    };
}

}  // namespace vel
