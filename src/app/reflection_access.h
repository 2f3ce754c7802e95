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
#include "platform/component.h"
#include "platform/reflect.h"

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

// Hands the field `path` of `d` to `op` (the element when indexed). False with `error` when there is no
// such field or the index does not fit.
bool visitField(const Described& d, const FieldPath& path, Describer& op, std::string& error);

// The field's value as text, in the form scripts write it (8-bit colours, quoted texts, names).
bool readField(const Described& d, const FieldPath& path, std::string& text, std::string& error);
// Sets the field from script words (see FieldValueOp for the forms).
bool writeField(const Described& d, const FieldPath& path, const std::vector<Token>& words,
                const FieldContext& ctx, std::string& error);
// Compares the field with script words: reals within 1e-4, colours within 1 per 8-bit channel.
// False with `error` when the words do not fit the field; otherwise `matched` and `actual` (as text).
bool compareField(const Described& d, const FieldPath& path, const std::vector<Token>& words,
                  const FieldContext& ctx, bool& matched, std::string& actual, std::string& error);
// The object a reference field refers to (null when empty or gone). False when not a reference field.
bool referenceTarget(const Described& d, const FieldPath& path, Object*& target, std::string& error);
// The template a template field (or an element of a template list) holds. False when not one.
bool templateField(const Described& d, const FieldPath& path, TemplateRef& out, std::string& error);

// One action: whether it exists and whether it takes an integer.
struct ActionInfo {
    bool found = false;
    bool takesInt = false;
};
ActionInfo findAction(const Described& d, const std::string& name);
// Runs the action (components through invokeAction); false when there is none.
bool runAction(const Described& d, const std::string& name, int32_t arg);

// Reads, writes or compares the one field it is handed. Word forms, by field type:
//   whole number: 5      real: 0.25      bool: true | false      text: "two words" (or one bare word)
//   Vec2: X Y            Vec3: X Y [Z] (two numbers keep / ignore z)
//   Color: R G B A, 8-bit channels 0..255
//   sprite: NAME | none  template: NAME | none  template list: NAME… (none for an empty slot)
//   reference: OBJ | none (a component reference takes the matching component of OBJ's entity)
class FieldValueOp : public Describer {
  public:
    enum class Mode { Read, Write, Compare };
    FieldValueOp(Mode mode, const std::vector<Token>* words, const FieldContext& ctx);

    bool ok = true;  // false: the words do not fit the field (error says why)
    std::string error;
    bool matched = false;  // Compare: the field equals the words
    std::string actual;    // Read / Compare: the field as text
    bool handled = false;  // a field was handed over

    void field(const char* name, int32_t& v) override;
    void field(const char* name, float& v) override;
    void field(const char* name, double& v) override;
    void field(const char* name, bool& v) override;
    void field(const char* name, std::string& v) override;
    void field(const char* name, Vec2& v) override;
    void field(const char* name, Vec3& v) override;
    void field(const char* name, Color& v) override;
    void field(const char* name, const Sprite*& v) override;
    void field(const char* name, TemplateRef& v) override;
    void field(const char* name, std::vector<TemplateRef>& v) override;
    void reference(const char* name, HandleBase& h, const std::type_info& type) override;
    void action(const char*, std::function<void()>) override {}
    void action(const char*, std::function<void(int32_t)>) override {}
    using Describer::field;

  private:
    template <class Real>
    void realField(Real& v);
    bool wordCount(size_t lo, size_t hi, const char* what);
    bool real(size_t i, double& out, const char* what);
    bool channel(size_t i, double& out);
    TemplateRef lookupTemplate(const std::string& word, bool& known) const;

    Mode mode_;
    const std::vector<Token>* words_;
    FieldContext ctx_;
};

// Text forms used in messages and dumps.
std::string describeTemplate(TemplateRef t);
std::string describeObject(const Object* o);
// The class name of a handle's target type, for messages ("Text", "AudioSource", "Entity").
std::string typeLabel(const std::type_info& type);

// Writes the described fields as JSON members ("name": value, …) and collects the action names.
class JsonFieldWriter : public Describer {
  public:
    explicit JsonFieldWriter(std::string& out) : out_(out) {}
    std::vector<std::string> actions;
    void field(const char* name, int32_t& v) override;
    void field(const char* name, float& v) override;
    void field(const char* name, double& v) override;
    void field(const char* name, bool& v) override;
    void field(const char* name, std::string& v) override;
    void field(const char* name, Vec2& v) override;
    void field(const char* name, Vec3& v) override;
    void field(const char* name, Color& v) override;
    void field(const char* name, const Sprite*& v) override;
    void field(const char* name, TemplateRef& v) override;
    void field(const char* name, std::vector<TemplateRef>& v) override;
    void reference(const char* name, HandleBase& h, const std::type_info& type) override;
    void action(const char* name, std::function<void()>) override { actions.emplace_back(name); }
    void action(const char* name, std::function<void(int32_t)>) override { actions.emplace_back(name); }
    using Describer::field;

  private:
    void key(const char* name);
    std::string& out_;
    bool first_ = true;
};

// A real as a JSON number (null when not finite).
std::string jsonReal(double v);

}  // namespace vel
