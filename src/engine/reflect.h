// The one self-description of a component: its fields by their exact names and its public actions.
// The scenario driver, UI button bindings and "dump scene" all read it; there is no second list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <variant>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace vel {

struct Sprite;
struct AudioClip;
struct EntityTemplate;
using TemplateRef = const EntityTemplate*;

// A reference field: the handle, the class it is declared to, and whether an object fits it (an object
// of that class or of one derived from it).
struct ReferenceField {
    HandleBase* handle = nullptr;
    const std::type_info* type = nullptr;
    bool (*fits)(const Object*) = nullptr;
};

// One field of a component, typed by the pointer it holds. The pointers are good only while describe()
// runs: a description may hand out a local it writes back afterwards.
using FieldPtr = std::variant<int32_t*, float*, double*, bool*, std::string*, Vec2*, Vec3*, Color*,
                              const Sprite**, TemplateRef*, std::vector<TemplateRef>*, ReferenceField>;
struct FieldRef {
    const char* name = "";
    FieldPtr ptr;
};

// A public action: it takes nothing or one whole number.
using ActionFn = std::variant<std::monostate, std::function<void()>, std::function<void(int32_t)>>;
struct ActionRef {
    const char* name = "";
    ActionFn fn;
};
// Runs `fn` (`arg` goes to an action that takes a number); false when it is empty.
bool runAction(const ActionFn& fn, int32_t arg);

// Visitor over a component's fields and actions. A component's describe() calls field() once per
// field, in declaration order, and action() once per public action; each arrives as one reference.
class Describer {
  public:
    virtual ~Describer() = default;
    virtual void onField(const FieldRef&) {}
    virtual void onAction(const ActionRef&) {}

    template <class T>
    void field(const char* name, T& v) {
        onField(FieldRef{name, FieldPtr(&v)});
    }
    template <class T>
    void field(const char* name, Handle<T>& h) {
        onField(FieldRef{name, ReferenceField{&h, &typeid(T), &fitsAs<T>}});
    }
    void action(const char* name, std::function<void()> fn) { onAction(ActionRef{name, std::move(fn)}); }
    void action(const char* name, std::function<void(int32_t)> fn) {
        onAction(ActionRef{name, std::move(fn)});
    }

  private:
    template <class T>
    static bool fitsAs(const Object* o) {
        return dynamic_cast<const T*>(o) != nullptr;
    }
};

// The first action called `name` that `describe` yields; empty when there is none.
ActionFn findAction(const std::function<void(Describer&)>& describe, std::string_view name);

// Describes process-wide statics (e.g. the shared game state) under a class name.
using StaticsDescription = void (*)(Describer&);
void registerStatics(const char* className, StaticsDescription describe);
StaticsDescription findStatics(const std::string& className);
const std::vector<std::pair<std::string, StaticsDescription>>& allStatics();

}  // namespace vel
