#include "app/reflection_access.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/actions.h"
#include "platform/entity.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace vel {

namespace {

constexpr double kRealTolerance = tolerance::kReal;
constexpr double kChannelTolerance = tolerance::kChannel;

// Forwards only the field called `path.name` (or its element) to `op`.
class FieldMatcher : public Describer {
  public:
    FieldMatcher(const FieldPath& path, Describer& op) : path_(path), op_(op) {}
    bool found = false;
    std::string error;

    void field(const char* n, int32_t& v) override { forward(n, v); }
    void field(const char* n, float& v) override { forward(n, v); }
    void field(const char* n, double& v) override { forward(n, v); }
    void field(const char* n, bool& v) override { forward(n, v); }
    void field(const char* n, std::string& v) override { forward(n, v); }
    void field(const char* n, Vec2& v) override { forward(n, v); }
    void field(const char* n, Vec3& v) override { forward(n, v); }
    void field(const char* n, Color& v) override { forward(n, v); }
    void field(const char* n, const Sprite*& v) override { forward(n, v); }
    void field(const char* n, TemplateRef& v) override { forward(n, v); }
    void field(const char* n, std::vector<TemplateRef>& v) override {
        if (!claim(n)) return;
        if (path_.index < 0) {
            op_.field(n, v);
        } else if (static_cast<size_t>(path_.index) < v.size()) {
            op_.field(n, v[static_cast<size_t>(path_.index)]);
        } else {
            error = "index " + std::to_string(path_.index) + " is past the end of " + path_.name + " (" +
                    std::to_string(v.size()) + " elements)";
        }
    }
    void reference(const char* n, HandleBase& h, const std::type_info& type) override {
        if (!claim(n)) return;
        if (path_.index >= 0) {
            error = path_.name + " is not a list";
            return;
        }
        op_.reference(n, h, type);
    }
    void action(const char*, std::function<void()>) override {}
    void action(const char*, std::function<void(int32_t)>) override {}
    using Describer::field;

  private:
    bool claim(const char* n) {
        if (found || path_.name != n) return false;
        found = true;
        return true;
    }
    template <class T>
    void forward(const char* n, T& v) {
        if (!claim(n)) return;
        if (path_.index >= 0) {
            error = path_.name + " is not a list";
            return;
        }
        op_.field(n, v);
    }
    const FieldPath& path_;
    Describer& op_;
};

// Finds an action by name and keeps it callable.
class ActionGrabber : public NullDescriber {
  public:
    explicit ActionGrabber(const std::string& name) : name_(name) {}
    void action(const char* n, std::function<void()> fn) override {
        if (!info.found && name_ == n) info.found = true, plain = std::move(fn);
    }
    void action(const char* n, std::function<void(int32_t)> fn) override {
        if (!info.found && name_ == n) info.found = true, info.takesInt = true, withInt = std::move(fn);
    }
    using NullDescriber::field;
    ActionInfo info;
    std::function<void()> plain;
    std::function<void(int32_t)> withInt;

  private:
    const std::string& name_;
};

// Captures the target of a reference field.
class ReferenceGrabber : public NullDescriber {
  public:
    void reference(const char*, HandleBase& h, const std::type_info&) override {
        isReference = true;
        target = h.object();
    }
    using NullDescriber::field;
    bool isReference = false;
    Object* target = nullptr;
};

// Captures a template field (or one element of a template list).
class TemplateGrabber : public NullDescriber {
  public:
    void field(const char*, TemplateRef& v) override {
        isTemplate = true;
        target = v;
    }
    using NullDescriber::field;
    bool isTemplate = false;
    TemplateRef target = nullptr;
};

bool near(double a, double b, double tol) {
    return std::fabs(a - b) <= tol;
}

std::string formatVec(Vec2 v) {
    return formatReal(v.x) + " " + formatReal(v.y);
}
std::string formatVec(Vec3 v) {
    return formatReal(v.x) + " " + formatReal(v.y) + " " + formatReal(v.z);
}
std::string formatColor(Color c) {
    return std::to_string(to8bit(c.r)) + " " + std::to_string(to8bit(c.g)) + " " +
           std::to_string(to8bit(c.b)) + " " + std::to_string(to8bit(c.a));
}
std::string formatSprite(const Sprite* s) {
    return s ? s->name : "none";
}
std::string formatTemplates(const std::vector<TemplateRef>& v) {
    std::string r = "[";
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) r += ' ';
        r += describeTemplate(v[i]);
    }
    return r + "]";
}

Entity* entityOf(Object* o) {
    if (auto* e = dynamic_cast<Entity*>(o)) return e;
    if (auto* c = dynamic_cast<Component*>(o)) return &c->entity();
    return nullptr;
}

// The object of `target` a handle of type `type` may hold, or null.
Object* pickForType(const ObjectTarget& target, const std::type_info& type) {
    if (!target.entity) return nullptr;
    if (type == typeid(Entity)) return target.entity;
    auto fits = [&](Component* c) {
        if (!c || c->destroyed_) return false;
        if (type == typeid(Component)) return true;
        if (type == typeid(Behaviour)) return dynamic_cast<Behaviour*>(c) != nullptr;
        return typeid(*c) == type;
    };
    if (fits(target.component)) return target.component;
    for (auto& c : target.entity->components())
        if (fits(c.get())) return c.get();
    return nullptr;
}

}  // namespace

void Described::describe(Describer& d) const {
    if (component)
        component->describe(d);
    else if (statics)
        statics(d);
}

Component* findSceneComponent(const Scene* scene, std::string_view className) {
    if (!scene) return nullptr;
    const std::string name(className);
    Component* any = nullptr;
    for (Entity* e : scene->entities()) {
        if (e->destroyPending()) continue;
        Component* c = e->findComponent(name);
        if (!c) continue;
        if (e->activeInHierarchy()) return c;
        if (!any) any = c;
    }
    return any;
}

Described findDescribed(const Scene* scene, const std::string& className) {
    Described d;
    d.component = findSceneComponent(scene, className);
    if (!d.component) d.statics = findStatics(className);
    return d;
}

bool parseFieldPath(std::string_view text, FieldPath& out) {
    out = FieldPath{};
    const size_t open = text.find('[');
    if (open == std::string_view::npos) {
        if (text.empty() || text.find(']') != std::string_view::npos) return false;
        out.name = std::string(text);
        return true;
    }
    if (open == 0 || text.back() != ']') return false;
    int64_t index = 0;
    if (!parseInteger(text.substr(open + 1, text.size() - open - 2), index, 0, 1'000'000)) return false;
    out.name = std::string(text.substr(0, open));
    out.index = static_cast<int>(index);
    return true;
}

bool visitField(const Described& d, const FieldPath& path, Describer& op, std::string& error) {
    FieldMatcher m(path, op);
    d.describe(m);
    if (!m.found) {
        error = "no field \"" + path.name + "\"";
        return false;
    }
    if (!m.error.empty()) {
        error = m.error;
        return false;
    }
    return true;
}

bool readField(const Described& d, const FieldPath& path, std::string& text, std::string& error) {
    FieldValueOp op(FieldValueOp::Mode::Read, nullptr, FieldContext{});
    if (!visitField(d, path, op, error)) return false;
    text = op.actual;
    return true;
}

bool writeField(const Described& d, const FieldPath& path, const std::vector<Token>& words,
                const FieldContext& ctx, std::string& error) {
    FieldValueOp op(FieldValueOp::Mode::Write, &words, ctx);
    if (!visitField(d, path, op, error)) return false;
    if (!op.ok) error = op.error;
    return op.ok;
}

bool compareField(const Described& d, const FieldPath& path, const std::vector<Token>& words,
                  const FieldContext& ctx, bool& matched, std::string& actual, std::string& error) {
    FieldValueOp op(FieldValueOp::Mode::Compare, &words, ctx);
    if (!visitField(d, path, op, error)) return false;
    if (!op.ok) {
        error = op.error;
        return false;
    }
    matched = op.matched;
    actual = op.actual;
    return true;
}

bool referenceTarget(const Described& d, const FieldPath& path, Object*& target, std::string& error) {
    ReferenceGrabber g;
    if (!visitField(d, path, g, error)) return false;
    if (!g.isReference) {
        error = path.name + " is not a reference to a scene object";
        return false;
    }
    target = g.target;
    return true;
}

bool templateField(const Described& d, const FieldPath& path, TemplateRef& out, std::string& error) {
    TemplateGrabber g;
    if (!visitField(d, path, g, error)) return false;
    if (!g.isTemplate) {
        error = path.name + (path.index >= 0 ? "[" + std::to_string(path.index) + "]" : std::string()) +
                " is not a template";
        return false;
    }
    out = g.target;
    return true;
}

ActionInfo findAction(const Described& d, const std::string& name) {
    ActionGrabber g(name);
    d.describe(g);
    return g.info;
}

bool runAction(const Described& d, const std::string& name, int32_t arg) {
    if (d.component) return invokeAction(*d.component, name, arg);
    ActionGrabber g(name);
    d.describe(g);
    if (g.plain)
        g.plain();
    else if (g.withInt)
        g.withInt(arg);
    return g.info.found;
}

// FieldValueOp

FieldValueOp::FieldValueOp(Mode mode, const std::vector<Token>* words, const FieldContext& ctx)
    : mode_(mode), words_(words), ctx_(ctx) {}

bool FieldValueOp::wordCount(size_t lo, size_t hi, const char* what) {
    const size_t n = words_ ? words_->size() : 0;
    if (n >= lo && n <= hi) return true;
    ok = false;
    error = std::string("needs ") + what + ", got " + std::to_string(n) + (n == 1 ? " word" : " words");
    return false;
}

bool FieldValueOp::real(size_t i, double& out, const char* what) {
    const Token& t = (*words_)[i];
    if (!t.quoted && parseReal(t.text, out)) return true;
    ok = false;
    error = std::string("needs ") + what + ", got " + quoteText(t.text);
    return false;
}

bool FieldValueOp::channel(size_t i, double& out) {
    if (!real(i, out, "8-bit colour channels (0..255)")) return false;
    if (out >= 0 && out <= 255) return true;
    ok = false;
    error = "colour channel " + quoteText((*words_)[i].text) + " is outside 0..255";
    return false;
}

TemplateRef FieldValueOp::lookupTemplate(const std::string& w, bool& known) const {
    known = true;
    if (w == "none") return nullptr;
    TemplateRef t = ctx_.scene ? ctx_.scene->findTemplate(w) : nullptr;
    known = t != nullptr;
    return t;
}

void FieldValueOp::field(const char*, int32_t& v) {
    handled = true;
    if (mode_ == Mode::Read) {
        actual = std::to_string(v);
        return;
    }
    if (!wordCount(1, 1, "a whole number")) return;
    int64_t parsed = 0;
    const Token& t = (*words_)[0];
    if (t.quoted || !parseInteger(t.text, parsed, INT32_MIN, INT32_MAX)) {
        ok = false;
        error = "needs a whole number (32-bit), got " + quoteText(t.text);
        return;
    }
    if (mode_ == Mode::Write) {
        v = static_cast<int32_t>(parsed);
    } else {
        actual = std::to_string(v);
        matched = v == parsed;
    }
}

// Reals of either precision: read, written, or compared within the tolerance.
template <class Real>
void FieldValueOp::realField(Real& v) {
    handled = true;
    if (mode_ == Mode::Read) {
        actual = formatReal(v);
        return;
    }
    double parsed = 0;
    if (!wordCount(1, 1, "a number") || !real(0, parsed, "a number")) return;
    if (mode_ == Mode::Write) {
        v = static_cast<Real>(parsed);
    } else {
        actual = formatReal(v);
        matched = near(v, parsed, kRealTolerance);
    }
}

void FieldValueOp::field(const char*, float& v) { realField(v); }

void FieldValueOp::field(const char*, double& v) { realField(v); }

void FieldValueOp::field(const char*, bool& v) {
    handled = true;
    if (mode_ == Mode::Read) {
        actual = v ? "true" : "false";
        return;
    }
    if (!wordCount(1, 1, "true or false")) return;
    const Token& t = (*words_)[0];
    if (t.quoted || (t.text != "true" && t.text != "false")) {
        ok = false;
        error = "needs true or false, got " + quoteText(t.text);
        return;
    }
    const bool parsed = t.text == "true";
    if (mode_ == Mode::Write) {
        v = parsed;
    } else {
        actual = v ? "true" : "false";
        matched = v == parsed;
    }
}

void FieldValueOp::field(const char*, std::string& v) {
    handled = true;
    if (mode_ == Mode::Read) {
        actual = quoteText(v);
        return;
    }
    if (!wordCount(1, 1, "one text (in double quotes when it has spaces)")) return;
    const std::string& parsed = (*words_)[0].text;
    if (mode_ == Mode::Write) {
        v = parsed;
    } else {
        actual = quoteText(v);
        matched = v == parsed;
    }
}

void FieldValueOp::field(const char*, Vec2& v) {
    handled = true;
    if (mode_ == Mode::Read) {
        actual = formatVec(v);
        return;
    }
    double x = 0, y = 0;
    if (!wordCount(2, 2, "two numbers (X Y)") || !real(0, x, "a number") || !real(1, y, "a number")) return;
    if (mode_ == Mode::Write) {
        v = {static_cast<float>(x), static_cast<float>(y)};
    } else {
        actual = formatVec(v);
        matched = near(v.x, x, kRealTolerance) && near(v.y, y, kRealTolerance);
    }
}

void FieldValueOp::field(const char*, Vec3& v) {
    handled = true;
    if (mode_ == Mode::Read) {
        actual = formatVec(v);
        return;
    }
    double x = 0, y = 0, z = v.z;
    if (!wordCount(2, 3, "two or three numbers (X Y [Z])") || !real(0, x, "a number") ||
        !real(1, y, "a number"))
        return;
    const bool withZ = words_->size() == 3;
    if (withZ && !real(2, z, "a number")) return;
    if (mode_ == Mode::Write) {
        v = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    } else {
        actual = withZ ? formatVec(v) : formatVec(Vec2{v.x, v.y});
        matched = near(v.x, x, kRealTolerance) && near(v.y, y, kRealTolerance) &&
                  (!withZ || near(v.z, z, kRealTolerance));
    }
}

void FieldValueOp::field(const char*, Color& v) {
    handled = true;
    if (mode_ == Mode::Read) {
        actual = formatColor(v);
        return;
    }
    double c[4] = {};
    if (!wordCount(4, 4, "four 8-bit channels (R G B A, 0..255)")) return;
    for (size_t i = 0; i < 4; ++i)
        if (!channel(i, c[i])) return;
    if (mode_ == Mode::Write) {
        v = Color(static_cast<float>(c[0] / 255), static_cast<float>(c[1] / 255),
                  static_cast<float>(c[2] / 255), static_cast<float>(c[3] / 255));
    } else {
        actual = formatColor(v);
        matched = near(to8bit(v.r), c[0], kChannelTolerance) && near(to8bit(v.g), c[1], kChannelTolerance) &&
                  near(to8bit(v.b), c[2], kChannelTolerance) && near(to8bit(v.a), c[3], kChannelTolerance);
    }
}

void FieldValueOp::field(const char*, const Sprite*& v) {
    handled = true;
    if (mode_ == Mode::Read) {
        actual = formatSprite(v);
        return;
    }
    if (!wordCount(1, 1, "a sprite name or none")) return;
    const std::string& w = (*words_)[0].text;
    if (mode_ == Mode::Write) {
        v = w == "none" ? nullptr : sprite(w);
    } else {
        actual = formatSprite(v);
        matched = w == "none" ? v == nullptr : (v && v->name == w);
    }
}

void FieldValueOp::field(const char*, TemplateRef& v) {
    handled = true;
    if (mode_ == Mode::Read) {
        actual = describeTemplate(v);
        return;
    }
    if (!wordCount(1, 1, "a template name or none")) return;
    const std::string& w = (*words_)[0].text;
    bool known = false;
    TemplateRef t = lookupTemplate(w, known);
    if (mode_ == Mode::Write) {
        if (!known) {
            ok = false;
            error = "the scene has no template named " + quoteText(w);
            return;
        }
        v = t;
    } else {
        actual = describeTemplate(v);
        matched = w == "none" ? v == nullptr : (v && (v == t || v->name == w));
    }
}

void FieldValueOp::field(const char*, std::vector<TemplateRef>& v) {
    handled = true;
    if (mode_ == Mode::Read) {
        actual = formatTemplates(v);
        return;
    }
    std::vector<TemplateRef> parsed;
    bool allSame = true;
    for (size_t i = 0; i < words_->size(); ++i) {
        const std::string& w = (*words_)[i].text;
        bool known = false;
        TemplateRef t = lookupTemplate(w, known);
        if (!known && mode_ == Mode::Write) {
            ok = false;
            error = "the scene has no template named " + quoteText(w);
            return;
        }
        parsed.push_back(t);
        if (i >= v.size())
            allSame = false;
        else if (w == "none" ? v[i] != nullptr : !(v[i] && (v[i] == t || v[i]->name == w)))
            allSame = false;
    }
    if (mode_ == Mode::Write) {
        v = std::move(parsed);
    } else {
        actual = formatTemplates(v);
        matched = allSame && parsed.size() == v.size();
    }
}

void FieldValueOp::reference(const char*, HandleBase& h, const std::type_info& type) {
    handled = true;
    if (mode_ == Mode::Read) {
        actual = describeObject(h.object());
        return;
    }
    if (!wordCount(1, 1, "an object or none")) return;
    const std::string& w = (*words_)[0].text;
    ObjectTarget target;
    if (w != "none") {
        std::string err;
        if (!ctx_.resolve || !(*ctx_.resolve)(w, target, err)) {
            ok = false;
            error = err.empty() ? "no object " + quoteText(w) : err;
            return;
        }
    }
    if (mode_ == Mode::Write) {
        if (w == "none") {
            h.reset();
            return;
        }
        Object* o = pickForType(target, type);
        if (!o) {
            ok = false;
            error = quoteText(w) + " has no " + typeLabel(type);
            return;
        }
        h.assign(o);
    } else {
        actual = describeObject(h.object());
        matched = w == "none" ? h.object() == nullptr : entityOf(h.object()) == target.entity;
    }
}

// Text forms

std::string describeTemplate(TemplateRef t) {
    return t ? t->name : "none";
}

std::string describeObject(const Object* o) {
    if (!o) return "none";
    if (auto* e = dynamic_cast<const Entity*>(o)) return e->name;
    if (auto* c = dynamic_cast<const Component*>(o)) return c->entity().name;
    return "?";
}

std::string typeLabel(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                             std::free);
    std::string name = (status == 0 && d) ? d.get() : type.name();
    const size_t colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

std::string jsonReal(double v) {
    return std::isfinite(v) ? formatReal(v) : "null";
}

// JsonFieldWriter

void JsonFieldWriter::key(const char* name) {
    if (!first_) out_ += ", ";
    first_ = false;
    out_ += jsonString(name);
    out_ += ": ";
}

void JsonFieldWriter::field(const char* n, int32_t& v) {
    key(n), out_ += std::to_string(v);
}
void JsonFieldWriter::field(const char* n, float& v) {
    key(n);
    out_ += std::isfinite(v) ? formatReal(v) : "null";
}
void JsonFieldWriter::field(const char* n, double& v) {
    key(n), out_ += jsonReal(v);
}
void JsonFieldWriter::field(const char* n, bool& v) {
    key(n), out_ += v ? "true" : "false";
}
void JsonFieldWriter::field(const char* n, std::string& v) {
    key(n), out_ += jsonString(v);
}
void JsonFieldWriter::field(const char* n, Vec2& v) {
    key(n);
    appendAll(out_, {"[", jsonReal(v.x), ", ", jsonReal(v.y), "]"});
}
void JsonFieldWriter::field(const char* n, Vec3& v) {
    key(n);
    appendAll(out_, {"[", jsonReal(v.x), ", ", jsonReal(v.y), ", ", jsonReal(v.z), "]"});
}
void JsonFieldWriter::field(const char* n, Color& v) {
    key(n);
    appendAll(out_, {"[", std::to_string(to8bit(v.r)), ", ", std::to_string(to8bit(v.g)), ", ",
                     std::to_string(to8bit(v.b)), ", ", std::to_string(to8bit(v.a)), "]"});
}
void JsonFieldWriter::field(const char* n, const Sprite*& v) {
    key(n);
    out_ += v ? jsonString(v->name) : "null";
}
void JsonFieldWriter::field(const char* n, TemplateRef& v) {
    key(n);
    out_ += v ? jsonString(v->name) : "null";
}
void JsonFieldWriter::field(const char* n, std::vector<TemplateRef>& v) {
    key(n);
    out_ += "[";
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) out_ += ", ";
        out_ += v[i] ? jsonString(v[i]->name) : "null";
    }
    out_ += "]";
}
void JsonFieldWriter::reference(const char* n, HandleBase& h, const std::type_info&) {
    key(n);
    const Object* o = h.object();
    out_ += o ? jsonString(describeObject(o)) : "null";
}

}  // namespace vel
