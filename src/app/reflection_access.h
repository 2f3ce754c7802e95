// Generic access to what components and statics describe about themselves: fields read, written and
// compared by name, references followed, actions run. Knows no component by name; everything goes
// through describe().
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/script_syntax.h"
#include "engine/component.h"
#include "engine/reflect.h"

namespace vel {

class Entity;
class Scene;

// How close a value must be to pass a comparison, everywhere a script compares.
namespace tolerance {
inline constexpr double kReal = 1e-4;      // reals: fields, fills, anchors, the time scale
inline constexpr double kPosition = 1e-3;  // world positions
inline constexpr double kChannel = 1;      // colours, per 8-bit channel
}  // namespace tolerance

// A component or a registered statics class: the two things a script reaches by class name.
struct Described {
    Component* component = nullptr;
    StaticsDescription statics = nullptr;
    explicit operator bool() const { return component || statics; }
    void describe(Describer& d) const;
};

// The component of class `className` in `scene`: the first one on an active entity, else the first live
// one; null when there is none.
Component* findSceneComponent(const Scene* scene, std::string_view className);
// That component, else the statics registered under `className`; empty when neither exists.
Described findDescribed(const Scene* scene, const std::string& className);

// A field name with an optional element index: "cars" or "cars[3]".
struct FieldPath {
    std::string name;
    int index = -1;  // -1: the whole field
};
// Parses "NAME" or "NAME[I]"; false when malformed.
bool parseFieldPath(std::string_view text, FieldPath& out);

// What a script's object word resolves to: an entity, and the component when the word named one.
struct ObjectTarget {
    Entity* entity = nullptr;
    Component* component = nullptr;
};
// Resolves an object word (see the scenario driver); false with `error` when nothing matches.
using ObjectResolver = std::function<bool(const std::string& word, ObjectTarget& out, std::string& error)>;

// What a field operation may need beyond the field: how to resolve object words (reference fields) and
// the scene whose templates template fields name.
struct FieldContext {
    const ObjectResolver* resolve = nullptr;
    const Scene* scene = nullptr;
};

// Hands the field `path` of `d` to `use` while `d` describes itself (the element when indexed), so a
// field that is a local written back afterwards is seen as it is. False with `error` when there is no
// such field or the index does not fit.
bool visitField(const Described& d, const FieldPath& path, const std::function<void(const FieldRef&)>& use,
                std::string& error);

// Word forms of a field's value, by field type (a comparison's `actual` is in the same forms):
//   whole number: 5      real: 0.25      bool: true | false      text: "two words" (or one bare word)
//   Vec2: X Y            Vec3: X Y [Z] (two numbers keep / ignore z)
//   Color: R G B A, 8-bit channels 0..255
//   sprite: NAME | none  template: NAME | none  template list: NAME… (none for an empty slot)
//   reference: OBJ | none (a reference takes the first object of OBJ's entity that fits its class: the
//   entity, the component OBJ names, then its other components in order)

// Sets the field from script words; the field keeps its value when they do not fit.
bool writeField(const Described& d, const FieldPath& path, const std::vector<Token>& words,
                const FieldContext& ctx, std::string& error);
// Compares the field with script words: reals within tolerance::kReal, colours within
// tolerance::kChannel per 8-bit channel, references by entity, names by name. False with `error` when the
// words do not fit the field; otherwise `matched` and `actual` (as text).
bool compareField(const Described& d, const FieldPath& path, const std::vector<Token>& words,
                  const FieldContext& ctx, bool& matched, std::string& actual, std::string& error);
// The object a reference field refers to (null when empty or gone). False when not a reference field.
bool referenceTarget(const Described& d, const FieldPath& path, Object*& target, std::string& error);
// The template a template field (or an element of a template list) holds. False when not one.
bool templateField(const Described& d, const FieldPath& path, TemplateRef& out, std::string& error);

// The action called `name` (empty when there is none); runAction(fn, arg) runs it.
ActionFn findAction(const Described& d, std::string_view name);

// Text forms used in messages and dumps.
std::string describeTemplate(TemplateRef t);
std::string describeObject(const Object* o);
// The class name of a handle's target type, for messages ("Text", "AudioSource", "Entity").
std::string typeLabel(const std::type_info& type);

// The described fields as JSON members ("name": value, …) and the names of the actions.
struct JsonDescription {
    std::string fields;
    std::vector<std::string> actions;
};
JsonDescription describeJson(const Described& d);

// A real as a JSON number (null when not finite).
std::string jsonReal(double v);

}  // namespace vel
