// The one self-description of a component: its fields by their exact names and its public actions.
// The scenario driver, UI button bindings and "dump scene" all read it; there is no second list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace vel {

struct Sprite;
struct AudioClip;
struct EntityTemplate;
using TemplateRef = const EntityTemplate*;

// Visitor over a component's fields and actions. A component's describe() calls one method per field,
// in declaration order, and one per public action.
class Describer {
  public:
    virtual ~Describer() = default;
    virtual void field(const char* name, int32_t& v) = 0;
    virtual void field(const char* name, float& v) = 0;
    virtual void field(const char* name, double& v) = 0;
    virtual void field(const char* name, bool& v) = 0;
    virtual void field(const char* name, std::string& v) = 0;
    virtual void field(const char* name, Vec2& v) = 0;
    virtual void field(const char* name, Vec3& v) = 0;
    virtual void field(const char* name, Color& v) = 0;
    virtual void field(const char* name, const Sprite*& v) = 0;
    virtual void field(const char* name, TemplateRef& v) = 0;
    virtual void field(const char* name, std::vector<TemplateRef>& v) = 0;
    // A reference to an entity or component; `type` is the handle's target type.
    virtual void reference(const char* name, HandleBase& h, const std::type_info& type) = 0;
    virtual void action(const char* name, std::function<void()> fn) = 0;
    virtual void action(const char* name, std::function<void(int32_t)> fn) = 0;

    template <class T>
    void field(const char* name, Handle<T>& h) {
        reference(name, h, typeid(T));
    }
};

// A describer that ignores everything; subclasses override what they look for.
class NullDescriber : public Describer {
  public:
    void field(const char*, int32_t&) override {}
    void field(const char*, float&) override {}
    void field(const char*, double&) override {}
    void field(const char*, bool&) override {}
    void field(const char*, std::string&) override {}
    void field(const char*, Vec2&) override {}
    void field(const char*, Vec3&) override {}
    void field(const char*, Color&) override {}
    void field(const char*, const Sprite*&) override {}
    void field(const char*, TemplateRef&) override {}
    void field(const char*, std::vector<TemplateRef>&) override {}
    void reference(const char*, HandleBase&, const std::type_info&) override {}
    void action(const char*, std::function<void()>) override {}
    void action(const char*, std::function<void(int32_t)>) override {}
    using Describer::field;
};

// Describes process-wide statics (e.g. the shared game state) under a class name.
using StaticsDescription = void (*)(Describer&);
void registerStatics(const char* className, StaticsDescription describe);
StaticsDescription findStatics(const std::string& className);
const std::vector<std::pair<std::string, StaticsDescription>>& allStatics();

}  // namespace vel
