/*
 * Reads, writes, compares and dumps named fields by letting a component or statics class describe
 * itself to a Describer. Each read, write or comparison of a field goes through visitField, whose
 * finder hands the matching field to a callback while describe() is still running, so pointers in
 * a FieldRef are used inside that callback and not kept. Writes and comparisons then dispatch on
 * the field's type: WordReader turns script words into a value, and scriptText or jsonValue turns
 * a value back into text. Failures travel as a false return plus one message in the caller's
 * `error`.
 */
#include "app/reflection_access.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include "engine/entity.h"
#include "engine/scene.h"
#include "services/scene/render.h"

namespace vel {

namespace {

using Words = std::vector<Token>;

// Merges several lambdas into one callable, so std::visit picks among them by ordinary overload
// resolution.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Deduces the base classes from the lambdas listed in the braces.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The field a pointer alternative points at; a reference field stands for itself.
template <class T>
const T& deref(T* p) {
    // Field pointers are followed without a null check, so a described field must point at live
    // storage.
    return *p;
}
const ReferenceField& deref(const ReferenceField& r) {
    return r;
}

// Script text of a value, one overload per field type.
std::string scriptText(int32_t v) {
    return std::to_string(v);
}
std::string scriptText(float v) {
    return formatReal(v);
}
std::string scriptText(double v) {
    return formatReal(v);
}
std::string scriptText(bool v) {
    return v ? "true" : "false";
}
std::string scriptText(const std::string& v) {
    return quoteText(v);
}
std::string scriptText(Vec2 v) {
    return formatReal(v.x) + " " + formatReal(v.y);
}
std::string scriptText(Vec3 v) {
    return formatReal(v.x) + " " + formatReal(v.y) + " " + formatReal(v.z);
}
// Prints the same four 8-bit channels, alpha included, that WordReader reads for a colour, not the
// stored fractions.
std::string scriptText(Color c) {
    return std::to_string(to8bit(c.r)) + " " + std::to_string(to8bit(c.g)) + " " +
           std::to_string(to8bit(c.b)) + " " + std::to_string(to8bit(c.a));
}
std::string scriptText(const Sprite* s) {
    return s ? s->name : "none";
}
std::string scriptText(TemplateRef t) {
    return describeTemplate(t);
}
// The brackets are for messages; list comparisons go slot by slot and never parse this form. An
// empty list gives [] and an empty slot shows as none.
std::string scriptText(const std::vector<TemplateRef>& v) {
    std::string r = "[";
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) r += ' ';
        r += describeTemplate(v[i]);
    }
    return r + "]";
}
// A reference to a component prints the name of its entity, because describeObject reduces both to
// that name.
std::string scriptText(const ReferenceField& r) {
    return describeObject(r.handle->object());
}

// JSON text of a value, one overload per field type.
std::string jsonValue(int32_t v) {
    return std::to_string(v);
}
// JSON has no NaN or infinity, so those become null. The float is formatted as a float here; going
// through jsonReal would widen it to double first.
std::string jsonValue(float v) {
    return std::isfinite(v) ? formatReal(v) : "null";
}
std::string jsonValue(double v) {
    return jsonReal(v);
}
std::string jsonValue(bool v) {
    return v ? "true" : "false";
}
std::string jsonValue(const std::string& v) {
    return jsonString(v);
}
std::string jsonValue(Vec2 v) {
    std::string r;
    appendAll(r, {"[", jsonReal(v.x), ", ", jsonReal(v.y), "]"});
    return r;
}
std::string jsonValue(Vec3 v) {
    std::string r;
    appendAll(r, {"[", jsonReal(v.x), ", ", jsonReal(v.y), ", ", jsonReal(v.z), "]"});
    return r;
}
std::string jsonValue(Color c) {
    std::string r;
    appendAll(r, {"[", std::to_string(to8bit(c.r)), ", ", std::to_string(to8bit(c.g)), ", ",
                  std::to_string(to8bit(c.b)), ", ", std::to_string(to8bit(c.a)), "]"});
    return r;
}
std::string jsonValue(const Sprite* s) {
    return s ? jsonString(s->name) : "null";
}
std::string jsonValue(TemplateRef t) {
    return t ? jsonString(t->name) : "null";
}
// Empty slots become null, so positions in the array still match the indexes a field path uses.
std::string jsonValue(const std::vector<TemplateRef>& v) {
    std::string r = "[";
    for (size_t i = 0; i < v.size(); ++i) r += (i ? ", " : "") + jsonValue(v[i]);
    return r + "]";
}
std::string jsonValue(const ReferenceField& r) {
    const Object* o = r.handle->object();
    return o ? jsonString(describeObject(o)) : "null";
}

// Whether a field equals what the words parsed to: exactly, or within the script tolerances.
template <class T>
bool same(const T& a, const T& b) {
    // Serves whole numbers, booleans and text. The non-template overloads below win for the types
    // that have a tolerance.
    return a == b;
}
// The bound is inclusive, and a NaN on either side makes the result false.
bool near(double a, double b, double tol) {
    return std::fabs(a - b) <= tol;
}
// With a float field and a double word the template cannot deduce a single T, so this overload is
// chosen and the float is widened.
bool same(double a, double b) {  // a float field is compared with the words as a double
    return near(a, b, tolerance::kReal);
}
bool same(Vec2 a, Vec2 b) {
    return near(a.x, b.x, tolerance::kReal) && near(a.y, b.y, tolerance::kReal);
}
bool same(Vec3 a, Vec3 b) {
    return near(a.x, b.x, tolerance::kReal) && near(a.y, b.y, tolerance::kReal) &&
           near(a.z, b.z, tolerance::kReal);
}
// Works on 8-bit values rather than fractions: a channel at 128 matches 127, 128 and 129 but not
// 130.
bool same(Color a, Color b) {
    return near(to8bit(a.r), to8bit(b.r), tolerance::kChannel) &&
           near(to8bit(a.g), to8bit(b.g), tolerance::kChannel) &&
           near(to8bit(a.b), to8bit(b.b), tolerance::kChannel) &&
           near(to8bit(a.a), to8bit(b.a), tolerance::kChannel);
}

// What the words of a field of type T are parsed into for a comparison: a float is compared as the
// double it was written as.
template <class T>
using Parsed = std::conditional_t<std::is_same_v<T, float>, double, T>;

// A null object gives null, since dynamic_cast passes null through; compareValue relies on this
// for empty references.
Entity* entityOf(Object* o) {
    if (auto* e = dynamic_cast<Entity*>(o)) return e;
    if (auto* c = dynamic_cast<Component*>(o)) return &c->entity();
    return nullptr;
}

// The first object of `target` that fits the reference: the entity, the component the word named, then
// the entity's other components in order; null when none does.
Object* pickFor(const ObjectTarget& target, const ReferenceField& ref) {
    if (!target.entity) return nullptr;
    if (ref.fits(target.entity)) return target.entity;
    // The null test covers a word that named just an entity, where target.component is empty.
    // Destroyed components are passed over even when named.
    auto fits = [&](Component* c) { return c && !c->destroyed() && ref.fits(c); };
    // Tried before the others so that, when several components fit, the one the word named is
    // taken.
    if (fits(target.component)) return target.component;
    for (auto& c : target.entity->components())
        if (fits(c.get())) return c.get();
    return nullptr;
}

// Reads script words into values, one overload per field type. On entry `v` holds the field's value
// (so a Vec3 given two numbers keeps its z); false with `error` when the words do not fit.
class WordReader {
  public:
    WordReader(const Words& words, const FieldContext& ctx, std::string& error)
        : words_(words), ctx_(ctx), error_(error) {}

    // The word count is checked before words_[0] is touched, as in the other overloads. The limits
    // given to parseInteger are those of int32_t, so the cast below loses nothing.
    bool parse(int32_t& v) {
        if (!count(1, 1, "a whole number")) return false;
        int64_t parsed = 0;
        const Token& t = words_[0];
        if (t.quoted || !parseInteger(t.text, parsed, INT32_MIN, INT32_MAX))
            return fail("needs a whole number (32-bit), got " + quoteText(t.text));
        v = static_cast<int32_t>(parsed);
        return true;
    }
    bool parse(double& v) { return count(1, 1, "a number") && real(0, v, "a number"); }
    // Parses into a local double, so `v` keeps its value when the word is not a number.
    bool parse(float& v) {
        double d = 0;
        if (!parse(d)) return false;
        v = static_cast<float>(d);
        return true;
    }
    bool parse(bool& v) {
        if (!count(1, 1, "true or false")) return false;
        const Token& t = words_[0];
        if (t.quoted || (t.text != "true" && t.text != "false"))
            return fail("needs true or false, got " + quoteText(t.text));
        v = t.text == "true";
        return true;
    }
    // Quoted and bare words are both accepted, so 5, true or none is stored here as plain text.
    bool parse(std::string& v) {
        if (!count(1, 1, "one text (in double quotes when it has spaces)")) return false;
        v = words_[0].text;
        return true;
    }
    bool parse(Vec2& v) {
        double x = 0, y = 0;
        if (!count(2, 2, "two numbers (X Y)") || !real(0, x, "a number") || !real(1, y, "a number"))
            return false;
        v = {static_cast<float>(x), static_cast<float>(y)};
        return true;
    }
    bool parse(Vec3& v) {
        // z starts from the field's value and is replaced only when a third word exists: "1 2"
        // read into (5, 6, 7) gives (1, 2, 7).
        double x = 0, y = 0, z = v.z;
        if (!count(2, 3, "two or three numbers (X Y [Z])") || !real(0, x, "a number") ||
            !real(1, y, "a number") || (words_.size() == 3 && !real(2, z, "a number")))
            return false;
        v = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
        return true;
    }
    bool parse(Color& v) {
        // Channels arrive as 0..255 and are stored as fractions: 255 becomes 1 and 51 becomes 0.2.
        // All four must pass before `v` changes.
        double c[4] = {};
        if (!count(4, 4, "four 8-bit channels (R G B A, 0..255)")) return false;
        for (size_t i = 0; i < 4; ++i)
            if (!channel(i, c[i])) return false;
        v = Color(static_cast<float>(c[0] / 255), static_cast<float>(c[1] / 255),
                  static_cast<float>(c[2] / 255), static_cast<float>(c[3] / 255));
        return true;
    }
    // Only the word count can fail here; whatever sprite() returns for the name is stored.
    // Comparisons do not come this way, they match names.
    bool parse(const Sprite*& v) {
        if (!name("a sprite name or none")) return false;
        const std::string& w = words_[0].text;
        v = w == "none" ? nullptr : sprite(w);
        return true;
    }
    bool parse(TemplateRef& v) { return name("a template name or none") && lookup(words_[0].text, v); }
    // Takes any number of words, one per slot, and no words make an empty list. The list is built
    // aside, so an unknown name halfway leaves `v` as it was.
    bool parse(std::vector<TemplateRef>& v) {
        std::vector<TemplateRef> parsed(words_.size());
        for (size_t i = 0; i < words_.size(); ++i)
            if (!lookup(words_[i].text, parsed[i])) return false;
        v = std::move(parsed);
        return true;
    }
    // The object a reference word names: `none` is true, or the resolved word.
    bool object(bool& none, ObjectTarget& target) {
        // On success either `none` is true and `target` is untouched, or the resolver has filled
        // `target`. Callers must look at `none` first.
        if (!count(1, 1, "an object or none")) return false;
        const std::string& w = words_[0].text;
        none = w == "none";
        if (none) return true;
        std::string err;
        // Without a resolver in the context, any word but none fails. The resolver's own message
        // is preferred; the general one is used when it left none.
        if (ctx_.resolve && (*ctx_.resolve)(w, target, err)) return true;
        return fail(err.empty() ? "no object " + quoteText(w) : err);
    }
    // One name word (compared by name, so it need not be known).
    bool name(const char* what) { return count(1, 1, what); }

  private:
    // Returns false so that a caller can store the message and leave in one statement.
    bool fail(std::string message) {
        error_ = std::move(message);
        return false;
    }
    // Both ends are inclusive. Two words for a boolean give "needs true or false, got 2 words".
    bool count(size_t lo, size_t hi, const char* what) {
        const size_t n = words_.size();
        if (n >= lo && n <= hi) return true;
        return fail(std::string("needs ") + what + ", got " + std::to_string(n) +
                    (n == 1 ? " word" : " words"));
    }
    // Index `i` must already be covered by count(). A quoted number is refused, since quotes mark
    // text.
    bool real(size_t i, double& out, const char* what) {
        const Token& t = words_[i];
        if (!t.quoted && parseReal(t.text, out)) return true;
        return fail(std::string("needs ") + what + ", got " + quoteText(t.text));
    }
    bool channel(size_t i, double& out) {
        if (!real(i, out, "8-bit colour channels (0..255)")) return false;
        // Written as a test for being inside the range, so a NaN is refused as well.
        if (out >= 0 && out <= 255) return true;
        return fail("colour channel " + quoteText(words_[i].text) + " is outside 0..255");
    }
    // Clears `out` even when it then fails, so callers pass a copy or a temporary and not the
    // field itself. Without a scene, none is the one name that succeeds.
    bool lookup(const std::string& w, TemplateRef& out) {
        out = nullptr;
        if (w == "none") return true;
        out = ctx_.scene ? ctx_.scene->findTemplate(w) : nullptr;
        return out || fail("the scene has no template named " + quoteText(w));
    }

    // Borrowed from the caller: a reader must not outlive the words, the context or the error
    // string.
    const Words& words_;
    const FieldContext& ctx_;
    std::string& error_;
};

// Sets a field from the words; the field is unchanged when they do not fit.
bool writeValue(const FieldRef& f, const Words& words, const FieldContext& ctx, std::string& error) {
    WordReader in(words, ctx, error);
    // The handle is touched only after the word has been resolved and a fitting object found, so a
    // failed write keeps the old reference.
    auto reference = [&](const ReferenceField& r) {
        bool none = false;
        ObjectTarget target;
        if (!in.object(none, target)) return false;
        if (none) return r.handle->reset(), true;
        Object* o = pickFor(target, r);
        if (!o) {
            error = quoteText(words[0].text) + " has no " + typeLabel(*r.type);
            return false;
        }
        r.handle->assign(o);
        return true;
    };
    // Parses into a copy and assigns on success. Starting from the field's value matters too: it
    // is what lets a partial Vec3 keep its z.
    auto value = [&](auto* v) {
        auto parsed = *v;
        if (!in.parse(parsed)) return false;
        *v = std::move(parsed);
        return true;
    };
    // A ReferenceField is not a pointer and goes to `reference`; the pointer alternatives go to
    // `value`, which needs a WordReader::parse overload for the type.
    return std::visit(Overloaded{reference, value}, f.ptr);
}

// Compares a field with the words: `matched`, and the field as text in `actual`.
bool compareValue(const FieldRef& f, const Words& words, const FieldContext& ctx, bool& matched,
                  std::string& actual, std::string& error) {
    WordReader in(words, ctx, error);
    // Filled before the words are looked at, so `actual` holds the field's text even when the
    // words turn out not to fit.
    actual = std::visit([](const auto& p) { return scriptText(deref(p)); }, f.ptr);
    auto reference = [&](const ReferenceField& r) {
        bool none = false;
        ObjectTarget target;
        if (!in.object(none, target)) return false;
        Object* o = r.handle->object();
        // Compares entities, not objects: a reference to one component also matches a word naming
        // its entity or another component of it. An empty handle gives a null entity and matches
        // none.
        matched = none ? o == nullptr : entityOf(o) == target.entity;
        return true;
    };
    // Sprites and templates compare by name, so a name the scene does not know simply differs.
    auto spriteName = [&](const Sprite** v) {
        if (!in.name("a sprite name or none")) return false;
        matched = scriptText(*v) == words[0].text;
        return true;
    };
    auto templ = [&](TemplateRef* v) {
        if (!in.name("a template name or none")) return false;
        matched = scriptText(*v) == words[0].text;
        return true;
    };
    // Size and order both count. The size test comes first and stops the loop, so the index stays
    // inside both lists. This case does not fail on its words, it just reports no match.
    auto templates = [&](std::vector<TemplateRef>* v) {
        matched = v->size() == words.size();
        for (size_t i = 0; matched && i < words.size(); ++i) matched = scriptText((*v)[i]) == words[i].text;
        return true;
    };
    auto value = [&](auto* v) {
        // Begins as a copy of the field, widened to double for a float, so parts the words leave
        // out compare equal to themselves.
        Parsed<std::remove_pointer_t<decltype(v)>> parsed = *v;
        if (!in.parse(parsed)) return false;
        matched = same(*v, parsed);
        // Cuts the reported text to the two numbers compared: against "5 6", a field of (5, 6, 7)
        // matches and `actual` leaves the 7 out.
        if constexpr (std::is_same_v<decltype(v), Vec3*>)
            if (words.size() == 2) actual = scriptText(Vec2{v->x, v->y});  // z ignored
        return true;
    };
    // The lambdas with an exact pointer type win over the generic `value`, because a non-template
    // is preferred when both fit equally. A new field type without its own lambda lands in `value`
    // and needs overloads of parse, same and scriptText.
    return std::visit(Overloaded{reference, spriteName, templ, templates, value}, f.ptr);
}

// Finds the field `path` while describing: hands it (or its element) to `use`.
class FieldFinder : public Describer {
  public:
    // Keeps references to the path and the callback, so both must live until describe() has
    // returned.
    FieldFinder(const FieldPath& path, const std::function<void(const FieldRef&)>& use)
        : path_(path), use_(use) {}
    // True once the name has matched, even if the index was then refused; `error` tells those two
    // cases apart.
    bool found = false;
    std::string error;

    void onField(const FieldRef& f) override {
        // The first field with the name wins, and later ones of the same name are ignored.
        if (found || path_.name != f.name) return;
        found = true;
        if (path_.index < 0) return use_(f);
        // Template lists are the one field type that can be indexed.
        auto* list = std::get_if<std::vector<TemplateRef>*>(&f.ptr);
        if (!list) {
            error = path_.name + " is not a list";
        } else if (static_cast<size_t>(path_.index) >= (*list)->size()) {
            // A list of 3 accepts 0 to 2; index 3 is reported as past the end. Negative indexes
            // have left above, so the cast to size_t is exact.
            error = "index " + std::to_string(path_.index) + " is past the end of " + path_.name + " (" +
                    std::to_string((*list)->size()) + " elements)";
        } else {
            // Presents the element as a single template field, so reading, writing and comparing
            // need no list case of their own. The pointer goes into the vector and holds only as
            // long as the vector is not resized.
            use_(FieldRef{f.name, &(**list)[static_cast<size_t>(path_.index)]});
        }
    }

  private:
    const FieldPath& path_;
    const std::function<void(const FieldRef&)>& use_;
};

}  // namespace

// An empty Described describes nothing, so visitField on it ends in its "no field" error.
void Described::describe(Describer& d) const {
    if (component)
        component->describe(d);
    else if (statics)
        statics(d);
}

Component* findSceneComponent(const Scene* scene, std::string_view className) {
    if (!scene) return nullptr;
    const std::string name(className);
    // The first match on an inactive entity, kept as a fallback while the search for an active one
    // goes on.
    Component* any = nullptr;
    for (Entity* e : scene->entities()) {
        // Entities waiting to be destroyed are still in the scene's list but must not be handed
        // out, not even as the fallback.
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
    // Resets `out` first, so a malformed path leaves an empty name and index -1 and nothing from
    // an earlier parse.
    out = FieldPath{};
    const size_t open = text.find('[');
    if (open == std::string_view::npos) {
        if (text.empty() || text.find(']') != std::string_view::npos) return false;
        out.name = std::string(text);
        return true;
    }
    // Refuses "[3]", which has no name, and "cars[", whose missing bracket would make the length
    // below wrap around.
    if (open == 0 || text.back() != ']') return false;
    int64_t index = 0;
    // For "cars[3]" the bracket is at 4 and the size is 7, so one character from position 5 is
    // parsed. The upper limit also keeps the index within int.
    if (!parseInteger(text.substr(open + 1, text.size() - open - 2), index, 0, 1'000'000)) return false;
    out.name = std::string(text.substr(0, open));
    out.index = static_cast<int>(index);
    return true;
}

bool visitField(const Described& d, const FieldPath& path, const std::function<void(const FieldRef&)>& use,
                std::string& error) {
    // `use` has already run, if it ran at all, when describe() returns. It is not called when the
    // name is unknown or the index does not fit.
    FieldFinder finder(path, use);
    d.describe(finder);
    if (!finder.found) {
        error = "no field \"" + path.name + "\"";
        return false;
    }
    if (!finder.error.empty()) {
        error = finder.error;
        return false;
    }
    return true;
}

bool writeField(const Described& d, const FieldPath& path, const std::vector<Token>& words,
                const FieldContext& ctx, std::string& error) {
    bool ok = false;
    // Two results are joined: visitField says whether the field was reached, `ok` whether the
    // words fitted. visitField writes `error` only when it returns false, so a message from
    // writeValue survives.
    return visitField(
               d, path, [&](const FieldRef& f) { ok = writeValue(f, words, ctx, error); }, error) &&
           ok;
}

bool compareField(const Described& d, const FieldPath& path, const std::vector<Token>& words,
                  const FieldContext& ctx, bool& matched, std::string& actual, std::string& error) {
    // As in writeField, both results must be true; until then `matched` means nothing to the
    // caller.
    bool ok = false;
    return visitField(
               d, path, [&](const FieldRef& f) { ok = compareValue(f, words, ctx, matched, actual, error); },
               error) &&
           ok;
}

bool referenceTarget(const Described& d, const FieldPath& path, Object*& target, std::string& error) {
    // Separates a reference that is empty, which succeeds with a null `target`, from a field of
    // another type, which fails and leaves `target` alone.
    bool isReference = false;
    const bool found = visitField(
        d, path,
        [&](const FieldRef& f) {
            if (auto* r = std::get_if<ReferenceField>(&f.ptr))
                isReference = true, target = r->handle->object();
        },
        error);
    // Set only when the field was found, so that visitField's own message is not overwritten.
    if (found && !isReference) error = path.name + " is not a reference to a scene object";
    return found && isReference;
}

bool templateField(const Described& d, const FieldPath& path, TemplateRef& out, std::string& error) {
    bool isTemplate = false;
    const bool found = visitField(
        d, path,
        [&](const FieldRef& f) {
            // Also catches an indexed list element, which arrives as a single template; a whole
            // list does not match and is an error.
            if (auto* t = std::get_if<TemplateRef*>(&f.ptr)) isTemplate = true, out = **t;
        },
        error);
    if (found && !isTemplate) {
        error = path.name;
        if (path.index >= 0) appendAll(error, {"[", std::to_string(path.index), "]"});
        error += " is not a template";
    }
    return found && isTemplate;
}

ActionFn findAction(const Described& d, std::string_view name) {
    // Passes describe() on as a callable, so actions of components and of statics are looked up
    // the same way.
    return vel::findAction([&d](Describer& to) { d.describe(to); }, name);
}

// Text forms

std::string describeTemplate(TemplateRef t) {
    return t ? t->name : "none";
}

// Components go by their entity's name, so two components of one entity read the same. An object
// that is neither kind gives "?".
std::string describeObject(const Object* o) {
    if (!o) return "none";
    if (auto* e = dynamic_cast<const Entity*>(o)) return e->name;
    if (auto* c = dynamic_cast<const Component*>(o)) return c->entity().name;
    return "?";
}

std::string typeLabel(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. If it fails, the
    // raw type name is used.
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                             std::free);
    std::string name = (status == 0 && d) ? d.get() : type.name();
    // Keeps what follows the last "::": in "vel::Text" it is found at 3, and the text from 5 on is
    // "Text".
    const size_t colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

JsonDescription describeJson(const Described& d) {
    // Collects members in the order describe() reports them. The text carries no surrounding
    // braces, so the caller can place it inside a larger object.
    struct Writer : Describer {
        JsonDescription out;
        void onField(const FieldRef& f) override {
            if (!out.fields.empty()) out.fields += ", ";
            appendAll(out.fields, {jsonString(f.name), ": "});
            out.fields += std::visit([](const auto& p) { return jsonValue(deref(p)); }, f.ptr);
        }
        // Records the name only; the action is not run.
        void onAction(const ActionRef& a) override { out.actions.emplace_back(a.name); }
    } writer;
    d.describe(writer);
    // The explicit move is needed because a member of a local object would otherwise be copied on
    // return.
    return std::move(writer.out);
}

std::string jsonReal(double v) {
    return std::isfinite(v) ? formatReal(v) : "null";
}

}  // namespace vel
