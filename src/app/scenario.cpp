/*
 * Turns a text script into checked steps and plays them against the game engine, printing what
 * failed and a closing tally. parseScenario splits a line into words, finds the command in one
 * table and lets that entry's parse function fill a Step before any engine exists; runScript later
 * hands the Step to the same entry's run function. A Runner carries what steps share: the engine,
 * the frame time, the held touch and the counts. Run functions index and cast Step members without
 * checking them again, so the two halves of a table entry must be changed together.
 */
#include "app/scenario.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <istream>
#include <ostream>
#include <sstream>

#include "app/game_app.h"
#include "app/reflection_access.h"
#include "app/scene_dump.h"
#include "app/session.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/entity.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace vel {

// Declared ahead because Command::run takes a Runner by reference, while Runner's own methods read
// Command through the step.
class Runner;
using Args = std::vector<Token>;

// One scenario command: its name (one or two words), how it is written, what it does, how its arguments
// are checked before the run and what it does during the run. The table below is the only list.
struct Command {
    // Matched as a whole by findCommand, so a two-word name is written with exactly one space
    // between the words. An entry with expectation set must begin with "expect ", because
    // parseScenario cuts that many characters off its label.
    const char* name;
    const char* syntax;
    const char* help;
    // Runs once per step while the script is read, with no engine or scene at hand, so it can
    // judge only the form of the arguments. It stores its results in the Step for run to use.
    // Being plain function pointers, parse and run accept lambdas only when these capture nothing.
    bool (*parse)(Step& step, const Args& args, std::string& error);
    void (*run)(Runner& runner, const Step& step);
    // Chooses the wording of failures: an expectation reads "expected ..., got ...", another
    // command reads "command: problem". Both kinds count as failed, but only expectations can add
    // to passed.
    bool expectation;
};

namespace {

constexpr float kDefaultDt = 1.0f / 60.0f;
// Used by the commands that compare here, such as the time scale, fill and anchors. A field
// checked by "expect value" goes through compareField, which has its own limits in the tolerance
// namespace, so changing this number does not change that command.
constexpr double kRealTolerance = 1e-4;
constexpr double kPositionTolerance = 1e-3;
constexpr double kChannelTolerance = 1;
constexpr int kMaxLoadFrames = 8;            // a requested load happens at the end of the next frame
constexpr int64_t kMaxFrames = 100'000'000;  // the most frames one step runs (frames N, seconds S)

// Puts the quotes back around words that were quoted in the script, so a label in a message can be
// told apart from one with several bare words.
std::string joinWords(const Args& a, size_t from = 0) {
    std::string r;
    for (size_t i = from; i < a.size(); ++i) {
        if (i > from) r += ' ';
        r += a[i].quoted ? quoteText(a[i].text) : a[i].text;
    }
    return r;
}

// Argument checks used by the parsers.

bool count(const Step& s, const Args& a, size_t lo, size_t hi, std::string& e) {
    // Both ends are inclusive, and SIZE_MAX as hi means no upper limit. Parsers call this first in
    // their && chains, which is what makes the later a[0], a[1] accesses valid. The message reads
    // s.command, so the step must have its command before parse is called.
    if (a.size() >= lo && a.size() <= hi) return true;
    e = std::string("wrong number of arguments (usage: ") + s.command->name +
        (*s.command->syntax ? " " : "") + s.command->syntax + ")";
    return false;
}

bool real(const Token& t, double& out, std::string& e, const char* what = "a number") {
    // A quoted word is text even when it looks like a number, so "5" in quotes is refused here.
    // The other number and yes/no checks follow the same rule.
    if (!t.quoted && parseReal(t.text, out)) return true;
    e = std::string("needs ") + what + ", got " + quoteText(t.text);
    return false;
}

bool realAtLeast(const Token& t, double lo, double& out, std::string& e, const char* what) {
    if (!real(t, out, e, what)) return false;
    // Written as a test for what is accepted, so a NaN, for which every comparison is false, would
    // fall through to the error.
    if (out >= lo) return true;
    e = std::string("needs ") + what + ", got " + t.text;
    return false;
}

bool integer(const Token& t, int64_t lo, int64_t hi, int64_t& out, std::string& e, const char* what) {
    // The range goes to the parser together with the text, so a number outside lo..hi gets the
    // same message as a word that is no number.
    if (!t.quoted && parseInteger(t.text, out, lo, hi)) return true;
    e = std::string("needs ") + what + ", got " + quoteText(t.text);
    return false;
}

bool int32Arg(const Token& t, int64_t& out, std::string& e) {
    // The value is held in 64 bits but limited to the 32-bit range, so the later casts to int32_t
    // in the store, call and ad commands lose nothing.
    return integer(t, INT32_MIN, INT32_MAX, out, e, "a whole number (32-bit)");
}

bool yesNo(const Token& t, bool& out, std::string& e) {
    if (!t.quoted && parseYesNo(t.text, out)) return true;
    e = "needs yes or no, got " + quoteText(t.text);
    return false;
}

bool nameArg(const Token& t, std::string& out, std::string& e, const char* what) {
    // Quoted words are welcome here, unlike in the number checks: quoting is how a name with
    // spaces is written. Only an empty text is refused.
    if (t.text.empty()) {
        e = std::string("needs ") + what + ", got an empty text";
        return false;
    }
    out = t.text;
    return true;
}

// COMPONENT.REST with both parts present.
bool dotted(const Token& t, std::string& out, std::string& e, const char* what) {
    // Splits at the first dot, as the run functions do later. "A.b" passes; "A", ".b" and "A." do
    // not, so both halves are known to be non-empty when runCall and Runner::field take
    // substrings.
    const size_t dot = t.text.find('.');
    if (t.quoted || dot == std::string::npos || dot == 0 || dot + 1 == t.text.size()) {
        e = std::string("needs ") + what + ", got " + quoteText(t.text);
        return false;
    }
    out = t.text;
    return true;
}

bool fieldWord(const Token& t, std::string& out, std::string& e) {
    if (!dotted(t, out, e, "COMPONENT.FIELD")) return false;
    FieldPath p;
    // Checks the part after the first dot, for example "cars[3]" in "Game.cars[3]". Whether the
    // component has such a field is left to the run, because that depends on the scene loaded by
    // then. Runner::field relies on this check and ignores its own parse result.
    if (!parseFieldPath(std::string_view(out).substr(out.find('.') + 1), p)) {
        e = "malformed field " + quoteText(t.text) + " (FIELD or FIELD[INDEX])";
        return false;
    }
    return true;
}

bool coordinate(const Token& t, bool allowStar, double& v, bool& any, std::string& e) {
    if (allowStar && !t.quoted && t.text == "*") {
        // A star only sets the flag and leaves v alone. The flag is never set back to false here,
        // so the caller must start from a fresh PositionArg, as position does.
        any = true;
        return true;
    }
    return real(t, v, e, allowStar ? "a coordinate or *" : "a coordinate");
}

// `X Y` or `@OBJ DX DY` starting at a[i]; `used` is how many words it took.
bool position(const Args& a, size_t i, bool allowStar, PositionArg& p, size_t& used, std::string& e) {
    p = PositionArg{};
    // The leading @ decides how many words belong to the position, so callers can settle the exact
    // argument count only afterwards, from `used`. With i = 1, "place Box 1 2" gives used = 2 and
    // must have 3 arguments, while "place Box @Car 1 2" gives used = 3 and must have 4.
    if (i < a.size() && !a[i].quoted && !a[i].text.empty() && a[i].text[0] == '@') {
        p.anchor = a[i].text.substr(1);
        if (p.anchor.empty()) {
            e = "@ needs an object name (@OBJ DX DY)";
            return false;
        }
        ++i;
        used = 3;
    } else {
        used = 2;
    }
    // After an anchor i already points past it, so this one test guards both forms before two
    // words are read. The anchor is not looked up here; that happens when the step runs.
    if (i + 1 >= a.size()) {
        e = p.anchor.empty() ? "needs a position X Y (or @OBJ DX DY)"
                             : "@" + p.anchor + " needs offsets DX DY";
        return false;
    }
    return coordinate(a[i], allowStar, p.x, p.anyX, e) && coordinate(a[i + 1], allowStar, p.y, p.anyY, e);
}

bool touchPhase(const std::string& w, TouchPhase& out) {
    // An unknown word returns false and leaves `out` unchanged. The touch parser uses this only as
    // a check, and runTouch converts the stored word again.
    if (w == "began")
        out = TouchPhase::Began;
    else if (w == "moved")
        out = TouchPhase::Moved;
    else if (w == "stationary")
        out = TouchPhase::Stationary;
    else if (w == "ended")
        out = TouchPhase::Ended;
    else if (w == "cancelled" || w == "canceled")
        out = TouchPhase::Canceled;
    else
        return false;
    return true;
}

bool adResult(const Token& t, int64_t& out, std::string& e) {
    if (!t.quoted) {
        // The comma form assigns first and then returns true. The words become the numeric
        // ShowResult values, so they and a plain number travel in the same Step::integer.
        if (t.text == "finished") return out = static_cast<int>(ShowResult::Finished), true;
        if (t.text == "skipped") return out = static_cast<int>(ShowResult::Skipped), true;
        if (t.text == "failed") return out = static_cast<int>(ShowResult::Failed), true;
        if (parseInteger(t.text, out, INT32_MIN, INT32_MAX)) return true;
    }
    e = "needs finished, skipped, failed or a number, got " + quoteText(t.text);
    return false;
}

}  // namespace

// The state of one run: the engine, the frame time, the held touch and the tally.
class Runner {
  public:
    // The script, the output stream and the frame function are kept as references, so all three
    // must outlive the Runner.
    Runner(Engine& e, const Script& script, std::ostream& out, const FrameRunner& frameFn)
        : engine(e), script_(script), out_(out), frameFn_(frameFn) {
        // The lambda captures this, so a copy of the Runner would still resolve words through the
        // original object. Create one Runner and pass it by reference, as runScript does.
        resolver_ = [this](const std::string& w, ObjectTarget& t, std::string& err) {
            return resolve(w, t, err);
        };
    }

    Engine& engine;
    float dt = kDefaultDt;
    // The first touch: present in the next frame with `touch.phase`; after a began, moved or stationary
    // frame it stays down as stationary where it is, after an ended or cancelled frame it is gone.
    bool touchDown = false;
    // Kept between frames so that a held finger is reported again at the same place. runTouch
    // overwrites its phase, finger id and position; frame() changes only the phase.
    Touch touch;
    int passed = 0, failed = 0;
    bool stopped = false;  // the frame runner asked to stop: later frames and steps do not run

    // Hands over the touch before the engine runs and advances its phase after. One "touch began"
    // followed by three frames therefore gives began, stationary, stationary; "touch ended" is
    // seen for exactly one frame, and the next frame clears the touches. Without the step to
    // stationary, the game would see a new touch begin in every frame.
    void frame() {
        if (stopped) return;
        if (touchDown)
            engine.input.setTouches(&touch, 1);
        else
            engine.input.clearTouches();
        // With no frame function the engine is driven directly. Otherwise the function is
        // responsible for running the frame, and its false return ends the run; loops that call
        // frame() test `stopped` so they do not spin on.
        if (!frameFn_)
            engine.frame(dt);
        else if (!frameFn_(engine, dt))
            stopped = true;
        if (touchDown) {
            if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled)
                touchDown = false;
            else
                touch.phase = TouchPhase::Stationary;
        }
    }

    std::ostream& out() { return out_; }

    void say(const Step& s, const std::string& message) {
        out_ << script_.name << ':' << s.line << ": " << message << '\n';
    }
    // An expectation's outcome; `actual` is what was found instead.
    void check(const Step& s, bool ok, const std::string& actual) {
        // Exactly one of the two counts goes up per call, so an expectation should reach either
        // check or fail once. A failed "expect active Door yes" prints "expected active Door yes,
        // got no" after the script name and line number.
        if (ok) {
            ++passed;
            return;
        }
        ++failed;
        say(s, "expected " + s.what + ", got " + actual);
    }
    // A step that could not do its work (missing object, unfitting value …).
    void fail(const Step& s, const std::string& problem) {
        // Counts for commands that expect nothing too, so a "press" on a missing object makes the
        // whole run fail. It does not end the run: later steps still execute.
        ++failed;
        say(s, s.command->expectation ? "expected " + s.what + ", got " + problem : s.what + ": " + problem);
    }

    // Asked from the engine on each call because frames can replace the scene. A pointer to the
    // scene or its entities should not be held across a call to frame().
    Scene* scene() const { return engine.scene(); }

    // OBJ: COMPONENT.FIELD (what the field refers to; for a component, its entity), COMPONENT (its
    // entity) or an entity name, in that order.
    bool resolve(const std::string& word, ObjectTarget& t, std::string& err) {
        // Cleared first so that a Runner method or command reusing a target never sees the entity
        // or component of an earlier word.
        t = ObjectTarget{};
        // Needed even for a word that names a statics class, so before the first load nothing
        // resolves. dumpObject looks for statics itself after this fails.
        Scene* s = scene();
        if (!s) {
            err = "no scene is loaded";
            return false;
        }
        const size_t dot = word.find('.');
        if (dot != std::string::npos) {
            const std::string cls = word.substr(0, dot);
            // Once the part before the dot names a component or statics class, the word is treated
            // as a reference field and every failure is final. An entity whose own name contains a
            // dot is tried only when no such class is found.
            if (Described d = findDescribed(s, cls)) {
                FieldPath path;
                if (!parseFieldPath(std::string_view(word).substr(dot + 1), path)) {
                    err = "malformed field " + quoteText(word);
                    return false;
                }
                Object* target = nullptr;
                if (!referenceTarget(d, path, target, err)) {
                    err = cls + ": " + err;
                    return false;
                }
                if (!target) {
                    err = word + " refers to nothing";
                    return false;
                }
                // A reference may point at a component or at an entity. For a component both
                // members are filled, so most callers can use t.entity either way, while
                // expectPlays can still tell which component was meant.
                if (auto* c = dynamic_cast<Component*>(target)) {
                    t.component = c;
                    t.entity = &c->entity();
                } else {
                    t.entity = dynamic_cast<Entity*>(target);
                }
                return t.entity != nullptr;
            }
            if (Entity* e = s->find(word)) return t.entity = e, true;
            err = "no component " + quoteText(cls) + " in the scene";
            return false;
        }
        // A class name wins over an entity of the same name. When several components of the class
        // exist, findSceneComponent prefers one on an active entity, so showing or hiding entities
        // can change which one the same word means.
        if (Component* c = findSceneComponent(s, word)) {
            t.component = c;
            t.entity = &c->entity();
            return true;
        }
        if (Entity* e = s->find(word)) return t.entity = e, true;
        err = "no object " + quoteText(word);
        return false;
    }

    // The entity an OBJ names, or null after reporting the step as failed.
    Entity* entity(const Step& s, const std::string& word) {
        ObjectTarget t;
        std::string err;
        // The failure is already counted and printed when null comes back, so callers just return.
        // Reporting again would count one step twice.
        if (!resolve(word, t, err)) {
            fail(s, err);
            return nullptr;
        }
        return t.entity;
    }

    // A position in world units (@OBJ: the entity's position).
    bool worldPoint(const PositionArg& p, Vec2& out, std::string& err) {
        // The numbers are the point itself without an anchor, and offsets with one. For an entity
        // at (3, 1), "@Car 0.5 -1" gives (3.5, 0).
        out = {static_cast<float>(p.x), static_cast<float>(p.y)};
        if (p.anchor.empty()) return true;
        ObjectTarget t;
        if (!resolve(p.anchor, t, err)) return false;
        out = out + Vec2{t.entity->position.x, t.entity->position.y};
        return true;
    }

    // A position in screen pixels (@OBJ: a UI element's centre with the canvas stretched over the
    // screen, or a world entity seen through the main camera).
    bool screenPoint(const PositionArg& p, Vec2& out, std::string& err) {
        out = {static_cast<float>(p.x), static_cast<float>(p.y)};
        if (p.anchor.empty()) return true;
        ObjectTarget t;
        if (!resolve(p.anchor, t, err)) return false;
        const Entity& e = *t.entity;
        Vec2 at;
        // An entity under a canvas has its rectangle in reference units, so x and y are scaled
        // separately to the screen. With a reference width of 1000 and a screen 500 wide, sx is
        // 0.5: a rectangle at x = 200 with width 100 has its centre at 250, which lands on pixel
        // 125. The canvas is tried before the camera because UI elements are not placed through
        // the camera here.
        if (const Canvas* c = canvasOf(e)) {
            const Rect r = uiRect(e, c->referenceResolution);
            const float sx = static_cast<float>(engine.screen.width) / c->referenceResolution.x;
            const float sy = static_cast<float>(engine.screen.height) / c->referenceResolution.y;
            at = {(r.x + r.width * 0.5f) * sx, (r.y + r.height * 0.5f) * sy};
        } else if (const Camera* cam = Camera::main()) {
            at = cam->WorldToScreenPoint(e.position);
        } else {
            err = "no camera to place " + quoteText(p.anchor) + " on the screen";
            return false;
        }
        // Offsets are added after scaling or projection, so DX and DY are real screen pixels and
        // not canvas or world units.
        out = out + at;
        return true;
    }

    // Holds a pointer to this Runner's resolver and the current scene, which may be null. Build it
    // for the call at hand and do not store it.
    FieldContext fieldContext() const { return FieldContext{&resolver_, scene()}; }

    // COMPONENT.FIELD split into what it describes and the field; false after reporting the step.
    bool field(const Step& s, const std::string& word, Described& d, FieldPath& path) {
        // Requires a word that passed fieldWord, which guarantees the dot and a well-formed field
        // part. Only the class is looked up here; a missing field is reported by the field
        // operation that follows.
        const size_t dot = word.find('.');
        const std::string cls = word.substr(0, dot);
        parseFieldPath(std::string_view(word).substr(dot + 1), path);  // checked when parsed
        d = findDescribed(scene(), cls);
        if (!d) {
            fail(s, scene() ? "no component or statics " + quoteText(cls) : "no scene is loaded");
            return false;
        }
        return true;
    }

  private:
    const Script& script_;
    std::ostream& out_;
    const FrameRunner& frameFn_;
    ObjectResolver resolver_;
};

namespace {

std::string yesNoText(bool b) {
    return b ? "yes" : "no";
}

std::string channels(Color c) {
    return std::to_string(to8bit(c.r)) + " " + std::to_string(to8bit(c.g)) + " " +
           std::to_string(to8bit(c.b)) + " " + std::to_string(to8bit(c.a));
}

// Needs four numbers in n, which parseChannels provides. The colour is brought to 8-bit steps
// before comparing, so a wanted 127 accepts 126, 127 and 128. All four channels must fit, alpha
// included.
bool sameColor(Color c, const std::vector<double>& n) {
    return std::fabs(to8bit(c.r) - n[0]) <= kChannelTolerance &&
           std::fabs(to8bit(c.g) - n[1]) <= kChannelTolerance &&
           std::fabs(to8bit(c.b) - n[2]) <= kChannelTolerance &&
           std::fabs(to8bit(c.a) - n[3]) <= kChannelTolerance;
}

bool parseChannels(Step& s, const Args& a, size_t from, std::string& e) {
    // Cleared before pushing, so on success numbers holds exactly four values. The caller must
    // already have checked that four words follow `from`, as parseObjectColor does with its count
    // of 5.
    s.numbers.clear();
    for (size_t i = from; i < from + 4; ++i) {
        double v = 0;
        if (!real(a[i], v, e, "an 8-bit channel (0..255)")) return false;
        if (v < 0 || v > 255) {
            e = "colour channel " + a[i].text + " is outside 0..255";
            return false;
        }
        s.numbers.push_back(v);
    }
    return true;
}

// Parsers shared by several commands.

bool parseObject(Step& s, const Args& a, std::string& e) {
    return count(s, a, 1, 1, e) && nameArg(a[0], s.name, e, "an object");
}

bool parseObjectYesNo(Step& s, const Args& a, std::string& e) {
    return count(s, a, 2, 2, e) && nameArg(a[0], s.name, e, "an object") && yesNo(a[1], s.flag, e);
}

bool parseObjectColor(Step& s, const Args& a, std::string& e) {
    return count(s, a, 5, 5, e) && nameArg(a[0], s.name, e, "an object") && parseChannels(s, a, 1, e);
}

bool parseNothing(Step& s, const Args& a, std::string& e) {
    return count(s, a, 0, 0, e);
}

bool parseKeyInt(Step& s, const Args& a, std::string& e) {
    return count(s, a, 2, 2, e) && nameArg(a[0], s.name, e, "a key") && int32Arg(a[1], s.integer, e);
}

bool parseObjectCount(Step& s, const Args& a, std::string& e) {
    return count(s, a, 2, 2, e) && nameArg(a[0], s.name, e, "an object") &&
           integer(a[1], 0, INT32_MAX, s.integer, e, "a count (0 or more)");
}

bool parseFieldValue(Step& s, const Args& a, std::string& e) {
    // No upper limit, because a value may be one word or several (a vector, a colour, a template
    // list). The words are kept as tokens: which form fits depends on the field's type, known only
    // once the component is found during the run.
    if (!count(s, a, 2, SIZE_MAX, e) || !fieldWord(a[0], s.name, e)) return false;
    s.value.assign(a.begin() + 1, a.end());
    return true;
}

// Runners shared by several commands.

void runButton(Runner& r, const Step& s, bool press, bool click, bool release) {
    Entity* e = r.entity(s, s.name);
    if (!e) return;
    Button* b = e->getComponent<Button>();
    Toggle* t = e->getComponent<Toggle>();
    // A toggle counts only for a full press. "hold" and "release" need a Button and fail on an
    // entity that has just a Toggle.
    if (!b && !(click && t)) {
        r.fail(s, e->name + " has no " + (click ? "Button or Toggle" : "Button"));
        return;
    }
    // A hidden or disabled control ignores the pointer, as it does for a player.
    if (b && (press || click) && b->interactable && b->isActiveAndEnabled()) {
        // The order is press, click, release, as one tap would give it. "press" passes all three
        // flags, while "hold" passes only the first and leaves `pressed` set for a later
        // "release".
        if (press) {
            b->pressed = true;
            // The list is copied before it is walked, so an action that adds or removes handlers
            // on this button cannot invalidate the loop. Empty function slots are skipped, since
            // calling an empty std::function throws.
            auto actions = b->onPress;
            for (auto& f : actions)
                if (f) f();
        }
        if (click) b->click();
        if (release) {
            b->pressed = false;
            auto actions = b->onRelease;
            for (auto& f : actions)
                if (f) f();
        }
    } else if (b && release && !press && b->pressed) {
        // Letting go counts wherever the pointer is and whatever happened to the button meanwhile.
        b->pressed = false;
        // Reached by "release" on a button that an earlier "hold" left pressed, even if it has
        // since been hidden or disabled. Without a held press the step does nothing and is not a
        // failure. `pressed` is cleared before the actions run, so they see the button as already
        // up.
        auto actions = b->onRelease;
        for (auto& f : actions)
            if (f) f();
    }
    // Not an else: an entity with both a Button and a Toggle gets a click on each.
    if (click && t) t->click();
}

// The widget of an entity that shows a colour: its text, else its image, else its sprite renderer.
bool shownColor(const Entity& e, Color& c) {
    // The first widget found decides. An entity with both a Text and an Image is judged by its
    // text colour, and the image colour cannot be reached through this command.
    if (auto* t = e.getComponent<Text>()) return c = t->color, true;
    if (auto* i = e.getComponent<Image>()) return c = i->color, true;
    if (auto* sr = e.getComponent<SpriteRenderer>()) return c = sr->color, true;
    return false;
}

void expectColor(Runner& r, const Step& s, bool shadow) {
    Entity* e = r.entity(s, s.name);
    if (!e) return;
    Color c;
    // One function serves both colour commands. The shadow variant reads only the Shadow component
    // and never falls back to the widget colours.
    if (shadow) {
        auto* sh = e->getComponent<Shadow>();
        if (!sh) return r.fail(s, e->name + " has no Shadow");
        c = sh->effectColor;
    } else if (!shownColor(*e, c)) {
        return r.fail(s, e->name + " has no Text, Image or SpriteRenderer");
    }
    r.check(s, sameColor(c, s.numbers), channels(c));
}

void runLoad(Runner& r, const Step& s) {
    Engine& eng = r.engine;
    // With no scene loaded the new one is expected to exist as soon as loadScene returns, so one
    // frame completes it. The path below is for replacing a scene, which takes effect only while
    // frames run.
    if (!eng.scene()) {
        eng.loadScene(s.name);
        if (!eng.scene()) return r.fail(s, "the scene could not be built");
        r.frame();
        return;
    }
    // The load counter is compared instead of the scene's name, so loading the scene that is
    // already running is noticed too. Frames stop as soon as the counter moves, or after
    // kMaxLoadFrames without a change.
    const int before = eng.sceneLoads();
    eng.loadScene(s.name);
    for (int i = 0; i < kMaxLoadFrames && eng.sceneLoads() == before && !r.stopped; ++i) r.frame();
    if (r.stopped) return;
    if (eng.sceneLoads() == before) return r.fail(s, "the scene did not load");
    // The loop ends in the frame that swapped the scenes. This extra frame is the new scene's
    // first, so the next step finds it complete.
    r.frame();
}

void runCall(Runner& r, const Step& s) {
    const size_t dot = s.name.find('.');
    const std::string cls = s.name.substr(0, dot), action = s.name.substr(dot + 1);
    Described d = findDescribed(r.scene(), cls);
    if (!d) return r.fail(s, r.scene() ? "no component or statics " + quoteText(cls) : "no scene is loaded");
    // Looked up before running so that an unknown action, or an ARG given to an action that takes
    // none, becomes a reported failure instead of a silent no-op. s.flag tells whether ARG was
    // written.
    const ActionInfo info = findAction(d, action);
    if (!info.found) return r.fail(s, cls + " has no action " + quoteText(action));
    if (s.flag && !info.takesInt) return r.fail(s, cls + "." + action + " takes no argument");
    runAction(d, action, static_cast<int32_t>(s.integer));
}

void runSet(Runner& r, const Step& s) {
    Described d;
    FieldPath path;
    if (!r.field(s, s.name, d, path)) return;
    std::string err;
    // On failure the field keeps its old value, so a bad "set" changes nothing and later steps see
    // the earlier state.
    if (!writeField(d, path, s.value, r.fieldContext(), err)) r.fail(s, err);
}

void runSpawn(Runner& r, const Step& s) {
    Scene* scene = r.scene();
    if (!scene) return r.fail(s, "no scene is loaded");
    TemplateRef t = nullptr;
    // The dot tells the two sources apart: a bare name is looked up among the scene's templates,
    // while "COMPONENT.FIELD" takes what the field holds at this moment. A template whose name
    // contains a dot can therefore be reached only through a field.
    const size_t dot = s.name.find('.');
    if (dot == std::string::npos) {
        t = scene->findTemplate(s.name);
        if (!t) return r.fail(s, "the scene has no template " + quoteText(s.name));
    } else {
        Described d;
        FieldPath path;
        if (!r.field(s, s.name, d, path)) return;
        std::string err;
        if (!templateField(d, path, t, err)) return r.fail(s, err);
        if (!t) return r.fail(s, s.name + " holds no template");
    }
    Vec2 at;
    std::string err;
    if (!r.worldPoint(s.position, at, err)) return r.fail(s, err);
    // The parser leaves numbers empty when no rotation was written, which is how the default of 0
    // degrees is chosen.
    const float rotation = s.numbers.empty() ? 0.0f : static_cast<float>(s.numbers[0]);
    if (!scene->instantiate(t, Vec3{at.x, at.y, 0}, rotation)) r.fail(s, "the template built nothing");
}

void runPlace(Runner& r, const Step& s) {
    Entity* e = r.entity(s, s.name);
    if (!e) return;
    Vec2 at;
    std::string err;
    // Worked out before anything is written, so an anchor that cannot be found leaves the entity
    // where it was. An entity may be its own anchor: "place Box @Box 1 0" moves it one unit to the
    // right.
    if (!r.worldPoint(s.position, at, err)) return r.fail(s, err);
    e->position.x = at.x;
    e->position.y = at.y;
}

void runTouch(Runner& r, const Step& s) {
    if (s.mode == "none") {
        // Takes the finger away without an ended frame: the next frame simply reports no touches.
        // Use "touch ended" when the game should see the finger lift.
        r.touchDown = false;
        return;
    }
    Vec2 at;
    std::string err;
    // The point is computed once, at this step. A touch placed on @OBJ stays at that pixel in
    // later frames even if the object or the camera moves.
    if (!r.screenPoint(s.position, at, err)) return r.fail(s, err);
    // The parser has already accepted this word, so the result needs no check.
    touchPhase(s.mode, r.touch.phase);
    r.touch.fingerId = 0;
    r.touch.position = at;
    r.touchDown = true;
}

void expectText(Runner& r, const Step& s) {
    Entity* e = r.entity(s, s.name);
    if (!e) return;
    // A button's label lives on a child: the entity's own text first, else the first one below it.
    Text* t = e->getComponent<Text>();
    // The child is tried only when the entity has no Text of its own, so a label below another
    // text must be addressed by its own name.
    if (!t) t = e->getComponentInChildren<Text>();
    if (!t) return r.fail(s, e->name + " has no Text");
    r.check(s, t->text == s.value[0].text, quoteText(t->text));
}

void expectPosition(Runner& r, const Step& s) {
    Entity* e = r.entity(s, s.name);
    if (!e) return;
    Vec2 want;
    std::string err;
    if (!r.worldPoint(s.position, want, err)) return r.fail(s, err);
    const Vec3 p = e->position;
    // A starred coordinate passes whatever the entity's value is. The message still prints both
    // numbers, and z is never compared.
    const bool ok = (s.position.anyX || std::fabs(p.x - want.x) <= kPositionTolerance) &&
                    (s.position.anyY || std::fabs(p.y - want.y) <= kPositionTolerance);
    r.check(s, ok, formatReal(p.x) + " " + formatReal(p.y));
}

void expectValue(Runner& r, const Step& s) {
    Described d;
    FieldPath path;
    if (!r.field(s, s.name, d, path)) return;
    bool matched = false;
    std::string actual, err;
    if (!compareField(d, path, s.value, r.fieldContext(), matched, actual, err)) {
        // Counted and printed here instead of through fail(), which would write "expected ..., got
        // ..." for an expectation. In this case the words did not suit the field, so no value was
        // compared and a plain "what: problem" line is used.
        ++r.failed;
        r.say(s, s.what + ": " + err);
        return;
    }
    r.check(s, matched, actual);
}

void expectInteractable(Runner& r, const Step& s) {
    Entity* e = r.entity(s, s.name);
    if (!e) return;
    bool on = false;
    // Only the flag of the first control found is read. A hidden button with the flag set still
    // counts as interactable, so check visibility separately where it matters.
    if (auto* b = e->getComponent<Button>())
        on = b->interactable;
    else if (auto* t = e->getComponent<Toggle>())
        on = t->interactable;
    else if (auto* sl = e->getComponent<Slider>())
        on = sl->interactable;
    else
        return r.fail(s, e->name + " has no Button, Toggle or Slider");
    r.check(s, on == s.flag, yesNoText(on));
}

void expectSprite(Runner& r, const Step& s) {
    Entity* e = r.entity(s, s.name);
    if (!e) return;
    const Sprite* shown = nullptr;
    if (auto* i = e->getComponent<Image>())
        shown = i->sprite;
    else if (auto* sr = e->getComponent<SpriteRenderer>())
        shown = sr->sprite;
    else
        return r.fail(s, e->name + " has no Image or SpriteRenderer");
    // An empty sprite slot is shown as the word "none", which makes "expect sprite OBJ none" a
    // plain name comparison. An Image with no sprite counts as none; the sprite renderer is not
    // tried in its place.
    const std::string name = shown ? shown->name : "none";
    r.check(s, name == s.mode, name);
}

void expectCount(Runner& r, const Step& s) {
    Scene* scene = r.scene();
    if (!scene) return r.fail(s, "no scene is loaded");
    std::vector<std::string> tags;
    // "Car,Coin" becomes two tags, and an entity with either one counts. The parser has refused
    // empty parts, so an untagged entity cannot match through an empty string.
    std::stringstream list(s.name);
    for (std::string tag; std::getline(list, tag, ',');) tags.push_back(tag);
    int64_t n = 0;
    for (const Entity* e : scene->entities())
        if (!e->destroyPending())
            for (const std::string& tag : tags)
                if (e->tag == tag) {
                    ++n;
                    // Stops at the first matching tag so that an entity counts once even when the
                    // list repeats a tag, as in "Car,Car".
                    break;
                }
    r.check(s, n == s.integer, std::to_string(n));
}

void expectPlays(Runner& r, const Step& s) {
    ObjectTarget t;
    std::string err;
    if (!r.resolve(s.name, t, err)) return r.fail(s, err);
    // When the word led to a particular AudioSource, that one is checked. This matters on an
    // entity with several sources, where getComponent would pick one without regard to the word.
    auto* src = dynamic_cast<AudioSource*>(t.component);
    if (!src) src = t.entity->getComponent<AudioSource>();
    if (!src) return r.fail(s, t.entity->name + " has no AudioSource");
    r.check(s, src->playCount == s.integer, std::to_string(src->playCount));
}

void dumpObject(Runner& r, const Step& s) {
    ObjectTarget t;
    std::string err;
    if (r.resolve(s.name, t, err)) {
        r.out() << dumpEntity(*t.entity) << '\n';
        return;
    }
    // Statics come second, so a component or entity of the same name is printed first. This lookup
    // needs no scene, so a statics class can be dumped before any load; the resolver's error is
    // reported only when both fail.
    if (StaticsDescription d = findStatics(s.name)) {
        r.out() << dumpStatics(s.name, d) << '\n';
        return;
    }
    r.fail(s, err);
}

// The command table: the one list of commands, their syntax, checks and actions.
const Command kCommands[] = {
    {"store", "KEY VALUE", "writes a key of the store now", parseKeyInt,
     [](Runner& r, const Step& s) { r.engine.store.SetInt(s.name, static_cast<int32_t>(s.integer)); }, false},
    {"load", "SCENE", "loads splash, mainmenu or game and runs frames until its first frame is complete",
     [](Step& s, const Args& a, std::string& e) {
         if (!count(s, a, 1, 1, e) || !nameArg(a[0], s.name, e, "a scene name")) return false;
         // An unknown scene is caught while the script is read, so a typing error late in a long
         // script costs no run. The other name arguments cannot be checked this early, because
         // they depend on what is loaded then.
         if (findSceneBuilder(s.name)) return true;
         e = "no scene named " + quoteText(s.name);
         return false;
     },
     runLoad, false},
    {"frames", "N", "runs N frames",
     [](Step& s, const Args& a, std::string& e) {
         return count(s, a, 1, 1, e) &&
                integer(a[0], 0, kMaxFrames, s.integer, e, "a frame count (0 or more)");
     },
     [](Runner& r, const Step& s) {
         for (int64_t i = 0; i < s.integer && !r.stopped; ++i) r.frame();
     },
     false},
    {"seconds", "S", "runs frames until S seconds of unscaled frame time have passed",
     [](Step& s, const Args& a, std::string& e) {
         // Room is made before the check, which writes straight into numbers[0]. The other parsers
         // that store a single real do the same.
         s.numbers.resize(1);
         return count(s, a, 1, 1, e) && realAtLeast(a[0], 0, s.numbers[0], e, "seconds (0 or more)");
     },
     [](Runner& r, const Step& s) {
         // Frame times add up in float steps: a thousandth of a frame's slack keeps 1 s at 60 frames.
         const double dt = r.dt;
         // Checked during the run because an earlier "dt" step decides how many frames S seconds
         // need. Refusing up front avoids a run that would seem endless.
         if (s.numbers[0] / dt > kMaxFrames)
             return r.fail(s, "at a frame time of " + formatReal(r.dt) + " s that is more than " +
                                  std::to_string(kMaxFrames) + " frames");
         // The slack matters when the float frame time is a little below the written one. With dt
         // 0.01, 100 frames add up to just under 1 second, and a plain "passed < 1" would run a
         // 101st; subtracting 0.00001 stops at 100. For S = 0 no frame runs at all.
         int64_t n = 0;
         for (double passed = 0; passed < s.numbers[0] - dt * 1e-3 && n <= kMaxFrames && !r.stopped;
              passed += dt, ++n)
             r.frame();
     },
     false},
    {"dt", "S", "sets the frame time of later frames (default 1/60 s)",
     [](Step& s, const Args& a, std::string& e) {
         s.numbers.resize(1);
         if (!count(s, a, 1, 1, e) || !real(a[0], s.numbers[0], e, "a frame time in seconds")) return false;
         // The frame time is kept as a float: what is checked is what the frames will get.
         const float stored = static_cast<float>(s.numbers[0]);
         // isnormal refuses zero, infinity, NaN and values too small for a normal float. 1e-40,
         // for example, is positive as a double but not normal as a float, so it is refused and
         // the message gets the extra note below.
         if (std::isnormal(stored) && stored > 0 && stored <= 10) return true;
         e = "the frame time must be above 0 and at most 10 seconds, got " + a[0].text;
         if (s.numbers[0] > 0 && s.numbers[0] <= 10) e += " (too small to keep as a frame time)";
         return false;
     },
     [](Runner& r, const Step& s) { r.dt = static_cast<float>(s.numbers[0]); }, false},
    {"seed", "N", "seeds the game's random generator",
     [](Step& s, const Args& a, std::string& e) {
         if (!count(s, a, 1, 1, e)) return false;
         if (!a[0].quoted && parseUnsigned(a[0].text, s.unsignedValue)) return true;
         e = "needs an unsigned whole number, got " + quoteText(a[0].text);
         return false;
     },
     [](Runner& r, const Step& s) { r.engine.random.setSeed(s.unsignedValue); }, false},
    {"tilt", "X [Y [Z]]", "sets the accelerometer reading in g (missing axes are 0), held until changed",
     [](Step& s, const Args& a, std::string& e) {
         if (!count(s, a, 1, 3, e)) return false;
         // Filled with zeros first so that missing axes are real zeros: "tilt 0.5" gives (0.5, 0,
         // 0) and does not keep y and z from an earlier tilt.
         s.numbers.assign(3, 0.0);
         for (size_t i = 0; i < a.size(); ++i)
             if (!real(a[i], s.numbers[i], e, "an acceleration in g")) return false;
         return true;
     },
     [](Runner& r, const Step& s) {
         r.engine.input.setAcceleration(Vec3{static_cast<float>(s.numbers[0]),
                                             static_cast<float>(s.numbers[1]),
                                             static_cast<float>(s.numbers[2])});
     },
     false},
    {"touch", "began|moved|stationary|ended|cancelled X Y | none",
     "the first touch in the next frame (screen pixels, origin lower-left); after began/moved it stays "
     "down as stationary, after ended/cancelled it is gone; none lifts it",
     [](Step& s, const Args& a, std::string& e) {
         // A wide first check that covers all forms: 1 word for none, 3 for a phase with X Y, 4
         // for a phase with @OBJ DX DY. The exact count follows once the form is known, so "touch
         // none 1 2" is still refused.
         if (!count(s, a, 1, 4, e)) return false;
         s.mode = a[0].text;
         if (!a[0].quoted && s.mode == "none") return count(s, a, 1, 1, e);
         TouchPhase phase;
         if (a[0].quoted || !touchPhase(s.mode, phase)) {
             e = "needs began, moved, stationary, ended, cancelled or none, got " + quoteText(s.mode);
             return false;
         }
         size_t used = 0;
         return position(a, 1, false, s.position, used, e) && count(s, a, 1 + used, 1 + used, e);
     },
     runTouch, false},
    {"back", "down|up", "the back key is pressed / released in the next frame",
     [](Step& s, const Args& a, std::string& e) {
         if (!count(s, a, 1, 1, e)) return false;
         s.mode = a[0].text;
         if (!a[0].quoted && (s.mode == "down" || s.mode == "up")) return true;
         e = "needs down or up, got " + quoteText(s.mode);
         return false;
     },
     [](Runner& r, const Step& s) {
         if (s.mode == "down")
             r.engine.input.pressBack();
         else
             r.engine.input.releaseBack();
     },
     false},
    {"press", "OBJ",
     "clicks a button as a player would (its press, click and release actions; a toggle flips); a hidden "
     "or non-interactable one ignores it",
     parseObject, [](Runner& r, const Step& s) { runButton(r, s, true, true, true); }, false},
    {"hold", "OBJ", "puts a finger down on a button (its press actions) and keeps it there", parseObject,
     [](Runner& r, const Step& s) { runButton(r, s, true, false, false); }, false},
    {"release", "OBJ", "lifts the finger from a held button (its release actions)", parseObject,
     [](Runner& r, const Step& s) { runButton(r, s, false, false, true); }, false},
    {"call", "COMPONENT.ACTION [ARG]", "runs a public action of the scene's component (ARG: a whole number)",
     [](Step& s, const Args& a, std::string& e) {
         if (!count(s, a, 1, 2, e) || !dotted(a[0], s.name, e, "COMPONENT.ACTION")) return false;
         // Records whether ARG was written, since its value alone could not show that. Whether the
         // action exists and takes a number can be checked only against the loaded scene, in
         // runCall.
         s.flag = a.size() == 2;
         return !s.flag || int32Arg(a[1], s.integer, e);
     },
     runCall, false},
    {"set", "COMPONENT.FIELD VALUE...",
     "sets a field as the scene editor would (also GameData.FIELD); values as for expect value",
     parseFieldValue, runSet, false},
    {"show", "OBJ", "shows an entity (SetActive true)", parseObject,
     [](Runner& r, const Step& s) {
         if (Entity* e = r.entity(s, s.name)) e->SetActive(true);
     },
     false},
    {"hide", "OBJ", "hides an entity (SetActive false)", parseObject,
     [](Runner& r, const Step& s) {
         if (Entity* e = r.entity(s, s.name)) e->SetActive(false);
     },
     false},
    {"screen", "W H", "the screen size in pixels the platform reports from the next frame on",
     [](Step& s, const Args& a, std::string& e) {
         if (!count(s, a, 2, 2, e)) return false;
         int64_t w = 0, h = 0;
         if (!integer(a[0], 1, 100000, w, e, "a width in pixels") ||
             !integer(a[1], 1, 100000, h, e, "a height in pixels"))
             return false;
         s.numbers = {static_cast<double>(w), static_cast<double>(h)};
         return true;
     },
     [](Runner& r, const Step& s) {
         // Written straight into the engine's screen, so a "touch" with an @OBJ position on the
         // very next line already uses the new size for canvas elements.
         r.engine.screen.width = static_cast<int>(s.numbers[0]);
         r.engine.screen.height = static_cast<int>(s.numbers[1]);
     },
     false},
    {"safearea", "X Y W H", "the safe area in pixels (origin lower-left) from the next frame on",
     [](Step& s, const Args& a, std::string& e) {
         if (!count(s, a, 4, 4, e)) return false;
         s.numbers.assign(4, 0.0);
         // The corner may be any real, negative included; only the width and height must not be
         // below 0.
         return real(a[0], s.numbers[0], e, "a pixel position") &&
                real(a[1], s.numbers[1], e, "a pixel position") &&
                realAtLeast(a[2], 0, s.numbers[2], e, "a width (0 or more)") &&
                realAtLeast(a[3], 0, s.numbers[3], e, "a height (0 or more)");
     },
     [](Runner& r, const Step& s) {
         r.engine.screen.safeArea = Rect{static_cast<float>(s.numbers[0]), static_cast<float>(s.numbers[1]),
                                         static_cast<float>(s.numbers[2]), static_cast<float>(s.numbers[3])};
     },
     false},
    {"ads ready", "PLACEMENT yes|no", "whether the simulated ad service has an ad of that placement ready",
     [](Step& s, const Args& a, std::string& e) {
         return count(s, a, 2, 2, e) && nameArg(a[0], s.name, e, "a placement") && yesNo(a[1], s.flag, e);
     },
     [](Runner& r, const Step& s) { r.engine.simulatedAds().setReady(s.name, s.flag); }, false},
    {"ads result", "PLACEMENT finished|skipped|failed|N", "the result the next ads of that placement report",
     [](Step& s, const Args& a, std::string& e) {
         return count(s, a, 2, 2, e) && nameArg(a[0], s.name, e, "a placement") &&
                adResult(a[1], s.integer, e);
     },
     [](Runner& r, const Step& s) { r.engine.simulatedAds().setResult(s.name, static_cast<int>(s.integer)); },
     false},
    {"ads duration", "S", "how long a shown ad covers the screen (real seconds)",
     [](Step& s, const Args& a, std::string& e) {
         s.numbers.resize(1);
         return count(s, a, 1, 1, e) && realAtLeast(a[0], 0, s.numbers[0], e, "seconds (0 or more)");
     },
     [](Runner& r, const Step& s) { r.engine.simulatedAds().setDuration(s.numbers[0]); }, false},
    {"ads skip", "", "the viewer skips the ad on screen (it reports skipped)", parseNothing,
     [](Runner& r, const Step&) { r.engine.simulatedAds().skip(); }, false},
    {"ads close", "", "the viewer closes the ad on screen (skipped before its end, else its result)",
     parseNothing, [](Runner& r, const Step&) { r.engine.simulatedAds().close(); }, false},
    {"spawn", "TEMPLATE X Y [ROTATION]",
     "spawns a template the scene registered, or the one a field holds (COMPONENT.FIELD or "
     "COMPONENT.FIELD[I]), at a world position (rotation in degrees, default 0)",
     [](Step& s, const Args& a, std::string& e) {
         if (!count(s, a, 3, 5, e)) return false;
         if (a[0].text.find('.') != std::string::npos) {
             if (!fieldWord(a[0], s.name, e)) return false;
         } else if (!nameArg(a[0], s.name, e, "a template")) {
             return false;
         }
         size_t used = 0;
         // The position is read first because four arguments are ambiguous: in "spawn Car 1 2 90"
         // the last word is a rotation (used = 2), in "spawn Car @Gate 0 1" it is an offset (used
         // = 3). After that, 1 + used means no rotation and 2 + used means there is one.
         if (!position(a, 1, false, s.position, used, e) || !count(s, a, 1 + used, 2 + used, e)) return false;
         s.numbers.clear();
         if (a.size() == 2 + used) {
             s.numbers.resize(1);
             return real(a[1 + used], s.numbers[0], e, "a rotation in degrees");
         }
         return true;
     },
     runSpawn, false},
    {"place", "OBJ X Y", "moves an entity to a world position (z kept)",
     [](Step& s, const Args& a, std::string& e) {
         if (!count(s, a, 3, 4, e) || !nameArg(a[0], s.name, e, "an object")) return false;
         size_t used = 0;
         return position(a, 1, false, s.position, used, e) && count(s, a, 1 + used, 1 + used, e);
     },
     runPlace, false},

    {"expect store", "KEY VALUE", "the key was written and holds VALUE", parseKeyInt,
     [](Runner& r, const Step& s) {
         // Looks through the stored entries instead of reading the key as a number, so a key that
         // was never written is reported as missing and not confused with one that holds 0.
         const auto& entries = r.engine.store.entries();
         auto it = entries.find(s.name);
         if (it == entries.end()) return r.check(s, false, "missing");
         r.check(s, it->second == s.integer, std::to_string(it->second));
     },
     true},
    {"expect missing", "KEY", "the key was never written",
     [](Step& s, const Args& a, std::string& e) {
         return count(s, a, 1, 1, e) && nameArg(a[0], s.name, e, "a key");
     },
     [](Runner& r, const Step& s) {
         const auto& entries = r.engine.store.entries();
         auto it = entries.find(s.name);
         r.check(s, it == entries.end(), it == entries.end() ? "missing" : std::to_string(it->second));
     },
     true},
    {"expect text", "OBJ \"TEXT\"", "the entity's text (its own Text, else the first one below it)",
     [](Step& s, const Args& a, std::string& e) {
         if (!count(s, a, 2, 2, e) || !nameArg(a[0], s.name, e, "an object")) return false;
         // Kept as a token without the empty-name check, so an empty text in quotes is a valid
         // expectation. A single bare word is accepted as well.
         s.value = {a[1]};
         return true;
     },
     expectText, true},
    {"expect active", "OBJ yes|no", "the entity's own active flag", parseObjectYesNo,
     [](Runner& r, const Step& s) {
         if (Entity* e = r.entity(s, s.name))
             r.check(s, e->activeSelf() == s.flag, yesNoText(e->activeSelf()));
     },
     true},
    {"expect visible", "OBJ yes|no", "active in the hierarchy (it and every parent active)", parseObjectYesNo,
     [](Runner& r, const Step& s) {
         if (Entity* e = r.entity(s, s.name))
             r.check(s, e->activeInHierarchy() == s.flag, yesNoText(e->activeInHierarchy()));
     },
     true},
    {"expect exists", "OBJ yes|no", "whether OBJ names a live object", parseObjectYesNo,
     [](Runner& r, const Step& s) {
         // Calls resolve directly and not entity(), because here a missing object is an answer and
         // not a failed step. The reason is added to the "no", so a malformed word or a missing
         // scene can be recognised in the message.
         ObjectTarget t;
         std::string err;
         const bool found = r.resolve(s.name, t, err);
         r.check(s, found == s.flag, found ? "yes" : "no (" + err + ")");
     },
     true},
    {"expect position", "OBJ X Y", "the entity's world position within 1e-3 (* skips a coordinate)",
     [](Step& s, const Args& a, std::string& e) {
         if (!count(s, a, 3, 4, e) || !nameArg(a[0], s.name, e, "an object")) return false;
         size_t used = 0;
         return position(a, 1, true, s.position, used, e) && count(s, a, 1 + used, 1 + used, e);
     },
     expectPosition, true},
    {"expect value", "COMPONENT.FIELD VALUE...",
     "a field (also GameData.FIELD): whole numbers exact, reals within 1e-4, true/false, \"text\", X Y [Z], "
     "R G B A (8-bit), sprite/template names or none, OBJ or none for references",
     parseFieldValue, expectValue, true},
    {"expect scene", "NAME", "the loaded scene (none before the first load)",
     [](Step& s, const Args& a, std::string& e) {
         // Not checked against the registered scenes, unlike "load", so that "none" can be
         // expected before the first load. A misspelt scene name therefore shows up only as a
         // failed expectation.
         return count(s, a, 1, 1, e) && nameArg(a[0], s.name, e, "a scene name");
     },
     [](Runner& r, const Step& s) {
         const std::string now = r.engine.scene() ? r.engine.sceneName() : "none";
         r.check(s, now == s.name, now);
     },
     true},
    {"expect ads", "showing yes|no | shown N",
     "whether an ad covers the screen now, or how many ads were shown",
     [](Step& s, const Args& a, std::string& e) {
         if (!count(s, a, 2, 2, e)) return false;
         // s.name records which of the two questions was asked. It also tells the run function
         // whether the answer to compare is in flag or in integer.
         if (a[0].text == "showing") return s.name = "showing", yesNo(a[1], s.flag, e);
         if (a[0].text == "shown") return s.name = "shown", int32Arg(a[1], s.integer, e);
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
         s.numbers.resize(1);
         return count(s, a, 1, 1, e) && real(a[0], s.numbers[0], e);
     },
     [](Runner& r, const Step& s) {
         const float ts = r.engine.time.timeScale;
         r.check(s, std::fabs(ts - s.numbers[0]) <= kRealTolerance, formatReal(ts));
     },
     true},
    {"expect color", "OBJ R G B A", "the colour of its text, else image, else sprite (8-bit, within 1)",
     parseObjectColor, [](Runner& r, const Step& s) { expectColor(r, s, false); }, true},
    {"expect shadow", "OBJ R G B A", "the colour of its shadow (8-bit, within 1)", parseObjectColor,
     [](Runner& r, const Step& s) { expectColor(r, s, true); }, true},
    {"expect fill", "OBJ V", "the fill amount of its image within 1e-4",
     [](Step& s, const Args& a, std::string& e) {
         s.numbers.resize(1);
         return count(s, a, 2, 2, e) && nameArg(a[0], s.name, e, "an object") && real(a[1], s.numbers[0], e);
     },
     [](Runner& r, const Step& s) {
         Entity* e = r.entity(s, s.name);
         if (!e) return;
         auto* img = e->getComponent<Image>();
         if (!img) return r.fail(s, e->name + " has no Image");
         r.check(s, std::fabs(img->fillAmount() - s.numbers[0]) <= kRealTolerance,
                 formatReal(img->fillAmount()));
     },
     true},
    {"expect interactable", "OBJ yes|no", "its button (else toggle, else slider) takes input",
     parseObjectYesNo, expectInteractable, true},
    {"expect anchors", "OBJ MINX MINY MAXX MAXY", "its UI anchors within 1e-4",
     [](Step& s, const Args& a, std::string& e) {
         if (!count(s, a, 5, 5, e) || !nameArg(a[0], s.name, e, "an object")) return false;
         s.numbers.assign(4, 0.0);
         // Anchors are stored in the order min x, min y, max x, max y; the array in the run
         // function below must keep the same order.
         for (size_t i = 0; i < 4; ++i)
             if (!real(a[i + 1], s.numbers[i], e, "an anchor")) return false;
         return true;
     },
     [](Runner& r, const Step& s) {
         Entity* e = r.entity(s, s.name);
         if (!e) return;
         const RectTransform& rt = e->rect;
         const double v[4] = {rt.anchorMin.x, rt.anchorMin.y, rt.anchorMax.x, rt.anchorMax.y};
         bool ok = true;
         for (int i = 0; i < 4; ++i)
             ok = ok && std::fabs(v[i] - s.numbers[static_cast<size_t>(i)]) <= kRealTolerance;
         r.check(s, ok,
                 formatReal(rt.anchorMin.x) + " " + formatReal(rt.anchorMin.y) + " " +
                     formatReal(rt.anchorMax.x) + " " + formatReal(rt.anchorMax.y));
     },
     true},
    {"expect sprite", "OBJ NAME|none", "the sprite its image (else sprite renderer) shows",
     [](Step& s, const Args& a, std::string& e) {
         return count(s, a, 2, 2, e) && nameArg(a[0], s.name, e, "an object") &&
                nameArg(a[1], s.mode, e, "a sprite name");
     },
     expectSprite, true},
    {"expect count", "TAG[,TAG...] N", "live entities (not being destroyed) with any of those tags",
     [](Step& s, const Args& a, std::string& e) {
         if (!count(s, a, 2, 2, e) || !nameArg(a[0], s.name, e, "tags") ||
             !integer(a[1], 0, INT32_MAX, s.integer, e, "a count (0 or more)"))
             return false;
         // Adding a comma at both ends lets one search find an empty tag anywhere: ",Car", "Car,"
         // and "Car,,Coin" all contain two commas in a row once wrapped.
         if (("," + s.name + ",").find(",,") == std::string::npos) return true;
         e = "empty tag in " + quoteText(s.name);
         return false;
     },
     expectCount, true},
    {"expect plays", "OBJ N", "how often its sound source played since the scene loaded", parseObjectCount,
     expectPlays, true},
    {"expect log", "\"TEXT\"", "the game's last log line",
     [](Step& s, const Args& a, std::string& e) {
         if (!count(s, a, 1, 1, e)) return false;
         s.value = {a[0]};
         return true;
     },
     [](Runner& r, const Step& s) {
         // Only the most recent line is compared, and it must match in full. Any later line the
         // game logs hides the one a script was waiting for, so place the check right after the
         // step that causes it.
         const std::string& last = r.engine.log.last();
         r.check(s, last == s.value[0].text, quoteText(last));
     },
     true},

    {"dump store", "", "prints the store as JSON (sorted keys)", parseNothing,
     [](Runner& r, const Step&) { r.out() << dumpStore(r.engine.store) << '\n'; }, false},
    {"dump scene", "", "prints the scene as JSON (entities, components and their fields)", parseNothing,
     [](Runner& r, const Step&) { r.out() << dumpScene(r.scene()) << '\n'; }, false},
    {"dump", "OBJ", "prints one entity (or statics class, e.g. GameData) as JSON", parseObject, dumpObject,
     false},
    {"echo", "TEXT...", "prints the text",
     [](Step& s, const Args& a, std::string&) {
         // Words are joined with single spaces and lose their quotes; to keep wider spacing, quote
         // the whole text. With no words at all it prints an empty line.
         for (size_t i = 0; i < a.size(); ++i) s.name += (i ? " " : "") + a[i].text;
         return true;
     },
     [](Runner& r, const Step& s) { r.out() << s.name << '\n'; }, false},
};

// Expects at least one word and reports through nameWords how many of them belong to the name. The
// returned pointer leads into the static table, so steps may keep it for as long as the program
// runs.
const Command* findCommand(const Args& words, size_t& nameWords, std::string& error) {
    // A quoted first word becomes empty and so matches no command; the closing message still shows
    // the text as written.
    const std::string first = words[0].quoted ? std::string() : words[0].text;
    // Two-word names are tried first, otherwise "dump store" would be taken as "dump" with an
    // object called store. Quoting the second word skips this step, so dump "store" does address
    // such an object.
    if (words.size() >= 2 && !words[1].quoted) {
        const std::string two = first + " " + words[1].text;
        for (const Command& c : kCommands)
            if (two == c.name) return nameWords = 2, &c;
    }
    for (const Command& c : kCommands)
        if (first == c.name) return nameWords = 1, &c;
    // A group word (expect, ads, dump) with an unknown second word.
    const std::string prefix = first + " ";
    for (const Command& c : kCommands)
        if (!first.empty() && std::string_view(c.name).starts_with(prefix)) {
            error = "unknown " + first + " command " +
                    quoteText(words.size() >= 2 ? first + " " + words[1].text : first);
            return nullptr;
        }
    error = "unknown command " + quoteText(words[0].text);
    return nullptr;
}

}  // namespace

const char* commandName(const Step& step) {
    return step.command ? step.command->name : "";
}

Script parseScenario(std::istream& in, const std::string& name) {
    registerGame();  // scene names are checked against the registered scenes
    Script script;
    script.name = name;
    std::string line;
    int lineNo = 0;
    Args words;
    while (std::getline(in, line)) {
        ++lineNo;
        // The carriage return counts as blank, so empty lines in files with Windows line endings
        // are skipped as well.
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;  // blank or a comment
        std::string error;
        if (!tokenizeLine(line, words, error)) {
            // Reading goes on after a bad line so that one pass lists all the mistakes. The
            // returned script may thus hold both steps and errors, and callers must look at errors
            // before running it, as runScenario does.
            script.errors.push_back(name + ":" + std::to_string(lineNo) + ": " + error);
            continue;
        }
        if (words.empty()) continue;
        size_t nameWords = 0;
        const Command* cmd = findCommand(words, nameWords, error);
        if (!cmd) {
            script.errors.push_back(name + ":" + std::to_string(lineNo) + ": " + error);
            continue;
        }
        Step step;
        step.line = lineNo;
        // Set before parse is called: the argument count check takes the usage text from the
        // command.
        step.command = cmd;
        step.args.assign(words.begin() + static_cast<std::ptrdiff_t>(nameWords), words.end());
        std::string label = cmd->name;
        // Drops the leading "expect " because the messages add "expected " themselves. "expect
        // active Door yes" is kept as "active Door yes", while "press Door" stays whole.
        if (cmd->expectation) label = label.substr(std::string_view("expect ").size());
        step.what = step.args.empty() ? label : label + " " + joinWords(step.args);
        if (!cmd->parse(step, step.args, error)) {
            script.errors.push_back(name + ":" + std::to_string(lineNo) + ": " + cmd->name + ": " + error);
            continue;
        }
        script.steps.push_back(std::move(step));
    }
    return script;
}

// Runs the steps in order and goes on after failures, so one run shows all of them. Only a stop
// from the frame function ends it early, and that also leaves the current step's own loops. The
// tally line is written in either case.
ScenarioTally runScript(const Script& script, Engine& engine, std::ostream& out, const FrameRunner& frame) {
    Runner runner(engine, script, out, frame);
    for (const Step& step : script.steps) {
        if (runner.stopped) break;
        step.command->run(runner, step);
    }
    if (runner.stopped) out << script.name << ": stopped before the end of the script\n";
    out << runner.passed << " passed, " << runner.failed << " failed\n";
    out.flush();
    return ScenarioTally{runner.passed, runner.failed, runner.stopped};
}

int runScenario(std::istream& in, const std::string& name, const ScenarioOptions& options, std::ostream& out,
                std::ostream& err) {
    // The script is read before the session is opened, so an unusable one never gets as far as the
    // save folder. The order of the checks here also decides which exit code wins when several
    // problems exist.
    const Script script = parseScenario(in, name);
    if (!script.errors.empty()) {
        for (const std::string& e : script.errors) err << e << '\n';
        err << name << ": the script is unusable; nothing was run\n";
        return kExitUnusable;
    }
    Session session;
    std::string error;
    if (!session.open(options, error)) {
        err << error << '\n';
        return kExitSaveFolder;
    }
    const ScenarioTally tally = runScript(script, session.engine(), out);
    // A single failed step, expectation or not, is enough for the failing code. A script without
    // any expectation ends with kExitOk as long as its commands could do their work.
    return tally.failed ? kExitFailed : kExitOk;
}

int runScenarioFile(const std::string& path, const ScenarioOptions& options, std::ostream& out,
                    std::ostream& err) {
    // The second argument is the name shown before the line number in messages, so input from the
    // standard stream is reported as "stdin:12: ...".
    if (path == "-") return runScenario(std::cin, "stdin", options, out, err);
    std::ifstream file(path);
    if (!file) {
        err << "velmora: cannot read the script " << path << '\n';
        return kExitUnusable;
    }
    return runScenario(file, path, options, out, err);
}

std::string scenarioHelp() {
    std::string h = wrapText(
        "Scenario files: one command per line; blank lines and lines starting with # are ignored; a text "
        "with spaces is written in double quotes (\\\" and \\\\ inside). The whole file is checked before "
        "it runs.");
    h += '\n';
    // Built from the same table that parsing uses, so a new entry appears in the help by itself,
    // in table order. A command with an empty syntax gets no trailing space.
    for (const Command& c : kCommands)
        h += helpEntry(std::string("  ") + c.name + (*c.syntax ? " " : "") + c.syntax, c.help, 40);
    h += '\n';
    h += wrapText(
        "OBJ: COMPONENT.FIELD (the object that field refers to; for a component, its entity), COMPONENT "
        "(that component's entity) or an entity name. A position X Y may be written @OBJ DX DY: that "
        "object's position plus the offsets (for touch: its point on the screen). Exit code 0 when every "
        "expectation held, 1 when one failed, 2 for an unusable script, 3 when the save folder is in use or "
        "unusable; the last line is N passed, M failed.");
    return h;
}

}  // namespace vel
