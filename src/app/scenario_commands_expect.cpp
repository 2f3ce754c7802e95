// Scenario expectations: what the store, the scene, its objects and widgets, the ads and the log hold.
#include <cmath>
#include <sstream>

#include "app/scenario_command.h"
#include "engine/entity.h"
#include "engine/scene.h"
#include "runtime/engine.h"
#include "services/device/audio.h"
#include "services/scene/render.h"
#include "services/scene/ui.h"

namespace vel {

namespace {

// expectWidget() compares these words with the step's word, so the parser of `expect interactable`
// builds its word with this function too.
std::string yesNoText(bool b) {
    return b ? "yes" : "no";
}

// ---- widgets: find the widget on the entity, read it, compare within one tolerance ----------------

// What a widget shows: numbers compared one by one with the step's numbers within the command's
// tolerance, or (with no numbers) a word compared with the step's word; `text` is how it is reported.
struct Reading {
    std::vector<double> numbers;
    std::string text;
};

// Reads the widget of `e`; false with the widget types it lacks ("Image or SpriteRenderer").
using WidgetReader = bool (*)(const Entity& e, Reading& out, std::string& lacking);

// Shared body of the widget expectations. A missing entity has already been reported by entity(),
// while a missing widget fails the step here. For example, a reading of 255 128 0 255 against a
// wanted 255 127 0 255 holds with a tolerance of 1; a wanted 126 would fail and report "255 128 0
// 255".
void expectWidget(Runner& r, const Step& s, double tolerance, WidgetReader read) {
    Entity* e = r.entity(s, s.name);
    if (!e) return;
    Reading got;
    std::string lacking;
    if (!read(*e, got, lacking)) return r.fail(s, e->name + " has no " + lacking);
    // A reading without numbers is judged by its word alone. Otherwise the counts must agree
    // first, which keeps the loop below inside both lists.
    bool ok = got.numbers.empty() ? got.text == s.mode : got.numbers.size() == s.numbers.size();
    for (size_t i = 0; ok && i < got.numbers.size(); ++i)
        ok = std::fabs(got.numbers[i] - s.numbers[i]) <= tolerance;
    r.check(s, ok, got.text);
}

Reading colorReading(Color c) {
    Reading out;
    for (float channel : {c.r, c.g, c.b, c.a}) {
        // Channels are compared in their 8-bit form, the same whole numbers that the failure
        // message prints.
        out.numbers.push_back(to8bit(channel));
        if (!out.text.empty()) out.text += ' ';
        out.text += std::to_string(to8bit(channel));
    }
    return out;
}

// The floats widen to double unchanged, so 0.1f arrives as about 0.1000000015 and not as the
// script's 0.1. Callers therefore need a tolerance above zero.
Reading realsReading(std::initializer_list<float> values) {
    Reading out;
    for (float v : values) {
        out.numbers.push_back(v);
        if (!out.text.empty()) out.text += ' ';
        out.text += formatReal(v);
    }
    return out;
}

// The colour an entity shows: its text, else its image, else its sprite renderer.
bool readColor(const Entity& e, Reading& out, std::string& lacking) {
    // The comma fills `out` and then returns true. The first component found decides, so an entity
    // with both a Text and an Image is judged by its Text.
    if (auto* t = e.getComponent<Text>()) return out = colorReading(t->color), true;
    if (auto* i = e.getComponent<Image>()) return out = colorReading(i->color), true;
    if (auto* sr = e.getComponent<SpriteRenderer>()) return out = colorReading(sr->color), true;
    lacking = "Text, Image or SpriteRenderer";
    return false;
}

bool readShadow(const Entity& e, Reading& out, std::string& lacking) {
    if (auto* sh = e.getComponent<Shadow>()) return out = colorReading(sh->effectColor), true;
    lacking = "Shadow";
    return false;
}

bool readFill(const Entity& e, Reading& out, std::string& lacking) {
    if (auto* img = e.getComponent<Image>()) return out = realsReading({img->fillAmount()}), true;
    lacking = "Image";
    return false;
}

// Cannot fail, because the entity carries its rect directly and not as a component to look up. The
// order of the four values has to match MINX MINY MAXX MAXY in the command's syntax.
bool readAnchors(const Entity& e, Reading& out, std::string&) {
    const RectTransform& rt = e.rect;
    out = realsReading({rt.anchorMin.x, rt.anchorMin.y, rt.anchorMax.x, rt.anchorMax.y});
    return true;
}

// Whether its button (else toggle, else slider) takes input.
bool readInteractable(const Entity& e, Reading& out, std::string& lacking) {
    // Only the text is filled in; the empty number list is what makes expectWidget() compare
    // words.
    if (auto* b = e.getComponent<Button>()) return out.text = yesNoText(b->interactable), true;
    if (auto* t = e.getComponent<Toggle>()) return out.text = yesNoText(t->interactable), true;
    if (auto* sl = e.getComponent<Slider>()) return out.text = yesNoText(sl->interactable), true;
    lacking = "Button, Toggle or Slider";
    return false;
}

// The sprite its image (else sprite renderer) shows.
bool readSprite(const Entity& e, Reading& out, std::string& lacking) {
    // Stays null when the component is there but shows no sprite. That reads as "none", so `expect
    // sprite OBJ none` holds for an Image without a sprite, while an entity with neither component
    // fails the step. An Image without a sprite does not fall through to the SpriteRenderer.
    const Sprite* shown = nullptr;
    if (auto* i = e.getComponent<Image>())
        shown = i->sprite;
    else if (auto* sr = e.getComponent<SpriteRenderer>())
        shown = sr->sprite;
    else
        return lacking = "Image or SpriteRenderer", false;
    out.text = shown ? shown->name : "none";
    return true;
}

// OBJ and `n` numbers.
bool parseObjectNumbers(Step& s, const Args& a, size_t n, const char* what, std::string& e) {
    // The object's name takes a[0], so n numbers need n + 1 words: a colour with its 4 channels
    // takes 5.
    if (!arg::count(s, a, n + 1, n + 1, e) || !arg::name(a[0], s.name, e, "an object")) return false;
    // Gives the list its full size before arg::real() writes into the elements.
    s.numbers.assign(n, 0.0);
    for (size_t i = 0; i < n; ++i)
        if (!arg::real(a[i + 1], s.numbers[i], e, what)) return false;
    return true;
}

bool parseObjectColor(Step& s, const Args& a, std::string& e) {
    if (!parseObjectNumbers(s, a, 4, "an 8-bit channel (0..255)", e)) return false;
    // Runs while the script is parsed, so a channel of 256 makes the script unusable before any
    // step has run.
    for (size_t i = 0; i < 4; ++i)
        if (s.numbers[i] < 0 || s.numbers[i] > 255) {
            e = "colour channel " + a[i + 1].text + " is outside 0..255";
            return false;
        }
    return true;
}

// The word goes into s.mode, the field expectWidget() compares with a reading that has no numbers.
bool parseObjectWord(Step& s, const Args& a, std::string& e, const char* what) {
    return arg::count(s, a, 2, 2, e) && arg::name(a[0], s.name, e, "an object") &&
           arg::name(a[1], s.mode, e, what);
}

// ---- the rest ---------------------------------------------------------------------------------------

void expectText(Runner& r, const Step& s) {
    Entity* e = r.entity(s, s.name);
    if (!e) return;
    // A button's label lives on a child: the entity's own text first, else the first one below it.
    Text* t = e->getComponent<Text>();
    // Reached only when the entity has no Text of its own; an own Text that is empty still counts
    // and hides the child's.
    if (!t) t = e->getComponentInChildren<Text>();
    if (!t) return r.fail(s, e->name + " has no Text");
    // The whole string must be equal, with no tolerance for case or spaces. value[0] is there
    // because the command's parser insists on two words.
    r.check(s, t->text == s.value[0].text, quoteText(t->text));
}

void expectPosition(Runner& r, const Step& s) {
    Entity* e = r.entity(s, s.name);
    if (!e) return;
    Vec2 want;
    std::string err;
    // An @OBJ position is worked out now, not at parse time, so a moving anchor is compared where
    // it stands when the step runs.
    if (!r.worldPoint(s.position, want, err)) return r.fail(s, err);
    const Vec3 p = e->position;
    // A starred coordinate holds whatever its value. With x wanted at 2, an entity at 2.0005
    // passes and one at 2.002 does not. The z coordinate is not compared.
    const bool ok = (s.position.anyX || std::fabs(p.x - want.x) <= tolerance::kPosition) &&
                    (s.position.anyY || std::fabs(p.y - want.y) <= tolerance::kPosition);
    r.check(s, ok, formatReal(p.x) + " " + formatReal(p.y));
}

void expectValue(Runner& r, const Step& s) {
    Described d;
    FieldPath path;
    if (!r.field(s, s.name, d, path)) return;
    bool matched = false;
    std::string actual, err;
    // A false return means that no comparison could be made, and `err` says why. A value that was
    // read but differs comes back as true with `matched` false and goes through check() like other
    // misses.
    if (!compareField(d, path, s.value, r.fieldContext(), matched, actual, err)) {
        ++r.failed;
        r.say(s, s.what + ": " + err);
        return;
    }
    r.check(s, matched, actual);
}

// Counts the entities whose tag is one of the comma-separated names in s.name. Without a scene the
// step fails instead of counting 0, so `expect count TAG 0` cannot pass before the first load.
void expectCount(Runner& r, const Step& s) {
    Scene* scene = r.scene();
    if (!scene) return r.fail(s, "no scene is loaded");
    std::vector<std::string> tags;
    std::stringstream list(s.name);
    for (std::string tag; std::getline(list, tag, ',');) tags.push_back(tag);
    int64_t n = 0;
    // Entities already marked for destruction are left out although the scene still lists them.
    for (const Entity* e : scene->entities())
        if (!e->destroyPending())
            for (const std::string& tag : tags)
                if (e->tag == tag) {
                    ++n;
                    // An entity counts once even if its tag is listed twice: with three entities
                    // tagged Coin, the list "Coin,Coin" gives 3, not 6.
                    break;
                }
    r.check(s, n == s.integer, std::to_string(n));
}

void expectPlays(Runner& r, const Step& s) {
    ObjectTarget t;
    std::string err;
    if (!r.resolve(s.name, t, err)) return r.fail(s, err);
    // When OBJ names an audio source itself, that very component is used. For an entity or another
    // kind of component the cast gives null, and the entity's own AudioSource is looked up
    // instead.
    auto* src = dynamic_cast<AudioSource*>(t.component);
    if (!src) src = t.entity->getComponent<AudioSource>();
    if (!src) return r.fail(s, t.entity->name + " has no AudioSource");
    r.check(s, src->playCount == s.integer, std::to_string(src->playCount));
}

// Each row follows the field order of Command: name, syntax, help, parser, runner and the
// expectation flag, which is true throughout this table. The lambdas capture nothing, as plain
// function pointers require, so whatever a runner needs from the script must be left in the Step
// by its parser.
const Command kExpectations[] = {
    {"expect store", "KEY VALUE", "the key was written and holds VALUE", arg::keyInt,
     [](Runner& r, const Step& s) {
         // Looked up with find() so that a key never written reports "missing" and does not pass
         // for 0: `expect store KEY 0` fails until the key has really been stored.
         const auto& entries = r.engine.store.entries();
         auto it = entries.find(s.name);
         if (it == entries.end()) return r.check(s, false, "missing");
         r.check(s, it->second == s.integer, std::to_string(it->second));
     },
     true},
    {"expect missing", "KEY", "the key was never written",
     [](Step& s, const Args& a, std::string& e) {
         return arg::count(s, a, 1, 1, e) && arg::name(a[0], s.name, e, "a key");
     },
     [](Runner& r, const Step& s) {
         // Presence alone decides, so a key that was written with the value 0 is not missing.
         const auto& entries = r.engine.store.entries();
         auto it = entries.find(s.name);
         r.check(s, it == entries.end(), it == entries.end() ? "missing" : std::to_string(it->second));
     },
     true},
    {"expect text", "OBJ \"TEXT\"", "the entity's text (its own Text, else the first one below it)",
     [](Step& s, const Args& a, std::string& e) {
         if (!arg::count(s, a, 2, 2, e) || !arg::name(a[0], s.name, e, "an object")) return false;
         s.value = {a[1]};
         return true;
     },
     expectText, true},
    {"expect active", "OBJ yes|no", "the entity's own active flag", arg::objectYesNo,
     [](Runner& r, const Step& s) {
         if (Entity* e = r.entity(s, s.name))
             r.check(s, e->activeSelf() == s.flag, yesNoText(e->activeSelf()));
     },
     true},
    {"expect visible", "OBJ yes|no", "active in the hierarchy (it and every parent active)", arg::objectYesNo,
     [](Runner& r, const Step& s) {
         if (Entity* e = r.entity(s, s.name))
             r.check(s, e->activeInHierarchy() == s.flag, yesNoText(e->activeInHierarchy()));
     },
     true},
    {"expect exists", "OBJ yes|no", "whether OBJ names a live object", arg::objectYesNo,
     [](Runner& r, const Step& s) {
         // Uses resolve() and not entity(), which would report a failed step for an absent object,
         // the very thing `expect exists OBJ no` asks for. The reason it was not found is shown
         // only as part of the actual value.
         ObjectTarget t;
         std::string err;
         const bool found = r.resolve(s.name, t, err);
         r.check(s, found == s.flag, found ? "yes" : "no (" + err + ")");
     },
     true},
    {"expect position", "OBJ X Y", "the entity's world position within 1e-3 (* skips a coordinate)",
     [](Step& s, const Args& a, std::string& e) { return arg::objectAt(s, a, true, e); }, expectPosition,
     true},
    {"expect value", "COMPONENT.FIELD VALUE...",
     "a field (also GameData.FIELD): whole numbers exact, reals within 1e-4, true/false, \"text\", X Y [Z], "
     "R G B A (8-bit), sprite/template names or none, OBJ or none for references",
     arg::fieldValue, expectValue, true},
    {"expect scene", "NAME", "the loaded scene (none before the first load)",
     [](Step& s, const Args& a, std::string& e) {
         return arg::count(s, a, 1, 1, e) && arg::name(a[0], s.name, e, "a scene name");
     },
     [](Runner& r, const Step& s) {
         // Before the first load the name reads "none", so a script can expect exactly that word.
         const std::string now = r.engine.scene() ? r.engine.sceneName() : "none";
         r.check(s, now == s.name, now);
     },
     true},
    {"expect ads", "showing yes|no | shown N",
     "whether an ad covers the screen now, or how many ads were shown",
     [](Step& s, const Args& a, std::string& e) {
         if (!arg::count(s, a, 2, 2, e)) return false;
         // s.name keeps which of the two forms was written, and the runner chooses by it:
         // `showing` uses s.flag, `shown` uses s.integer.
         if (a[0].text == "showing") return s.name = "showing", arg::yesNo(a[1], s.flag, e);
         if (a[0].text == "shown") return s.name = "shown", arg::int32(a[1], s.integer, e);
         e = "needs showing or shown, got " + quoteText(a[0].text);
         return false;
     },
     [](Runner& r, const Step& s) {
         SimulatedAdService& ads = r.engine.simulatedAds();
         if (s.name == "showing")
             r.check(s, ads.isShowing() == s.flag, ads.isShowing() ? "yes" : "no");
         else
             r.check(s, ads.shownCount() == s.integer, std::to_string(ads.shownCount()));
     },
     true},
    {"expect timescale", "V", "the global time scale within 1e-4",
     [](Step& s, const Args& a, std::string& e) {
         // The list needs its one element before arg::real() can write to numbers[0].
         s.numbers.resize(1);
         return arg::count(s, a, 1, 1, e) && arg::real(a[0], s.numbers[0], e);
     },
     [](Runner& r, const Step& s) {
         const float ts = r.engine.time.timeScale;
         r.check(s, std::fabs(ts - s.numbers[0]) <= tolerance::kReal, formatReal(ts));
     },
     true},
    {"expect color", "OBJ R G B A", "the colour of its text, else image, else sprite (8-bit, within 1)",
     parseObjectColor, [](Runner& r, const Step& s) { expectWidget(r, s, tolerance::kChannel, readColor); },
     true},
    {"expect shadow", "OBJ R G B A", "the colour of its shadow (8-bit, within 1)", parseObjectColor,
     [](Runner& r, const Step& s) { expectWidget(r, s, tolerance::kChannel, readShadow); }, true},
    {"expect fill", "OBJ V", "the fill amount of its image within 1e-4",
     [](Step& s, const Args& a, std::string& e) { return parseObjectNumbers(s, a, 1, "a number", e); },
     [](Runner& r, const Step& s) { expectWidget(r, s, tolerance::kReal, readFill); }, true},
    {"expect interactable", "OBJ yes|no", "its button (else toggle, else slider) takes input",
     [](Step& s, const Args& a, std::string& e) {
         // objectYesNo() leaves its answer in s.flag, but expectWidget() compares words, so the
         // flag is turned back into "yes" or "no" in s.mode. The comma then makes the expression
         // true.
         return arg::objectYesNo(s, a, e) && (s.mode = yesNoText(s.flag), true);
     },
     [](Runner& r, const Step& s) { expectWidget(r, s, 0, readInteractable); }, true},
    {"expect anchors", "OBJ MINX MINY MAXX MAXY", "its UI anchors within 1e-4",
     [](Step& s, const Args& a, std::string& e) { return parseObjectNumbers(s, a, 4, "an anchor", e); },
     [](Runner& r, const Step& s) { expectWidget(r, s, tolerance::kReal, readAnchors); }, true},
    {"expect sprite", "OBJ NAME|none", "the sprite its image (else sprite renderer) shows",
     [](Step& s, const Args& a, std::string& e) { return parseObjectWord(s, a, e, "a sprite name"); },
     [](Runner& r, const Step& s) { expectWidget(r, s, 0, readSprite); }, true},
    {"expect count", "TAG[,TAG...] N", "live entities (not being destroyed) with any of those tags",
     [](Step& s, const Args& a, std::string& e) {
         if (!arg::count(s, a, 2, 2, e) || !arg::name(a[0], s.name, e, "tags") ||
             !arg::integer(a[1], 0, INT32_MAX, s.integer, e, "a count (0 or more)"))
             return false;
         // With a comma put at both ends, a leading, trailing or doubled comma in the list shows
         // up as ",,". "A,B" becomes ",A,B," and passes; "A," becomes ",A,," and is refused.
         if (("," + s.name + ",").find(",,") == std::string::npos) return true;
         e = "empty tag in " + quoteText(s.name);
         return false;
     },
     expectCount, true},
    {"expect plays", "OBJ N", "how often its sound source played since the scene loaded",
     [](Step& s, const Args& a, std::string& e) {
         // The count is limited to 0..INT32_MAX here, so a negative number is a script error and
         // not an expectation that fails during the run.
         return arg::count(s, a, 2, 2, e) && arg::name(a[0], s.name, e, "an object") &&
                arg::integer(a[1], 0, INT32_MAX, s.integer, e, "a count (0 or more)");
     },
     expectPlays, true},
    {"expect log", "\"TEXT\"", "the game's last log line",
     [](Step& s, const Args& a, std::string& e) {
         if (!arg::count(s, a, 1, 1, e)) return false;
         s.value = {a[0]};
         return true;
     },
     [](Runner& r, const Step& s) {
         // Only the newest line is looked at, and it must match in full; a line logged after the
         // wanted one makes the step fail.
         const std::string& last = r.engine.log.last();
         r.check(s, last == s.value[0].text, quoteText(last));
     },
     true},
};

}  // namespace

// The span refers to the static table above, so pointers to its commands stay valid for as long as
// the program runs.
std::span<const Command> expectationCommands() {
    return kExpectations;
}

}  // namespace vel
