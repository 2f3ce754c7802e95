// Scenario commands that play the player's part: tilt, the steering keys, touches, the back key and
// fingers on buttons.
// Buttons are pressed through the engine's UI pointer, the path a finger takes.
#include "app/scenario_command.h"
#include "engine/entity.h"
#include "runtime/engine.h"
#include "services/scene/ui.h"

namespace vel {

namespace {

// Builds the table of commands that set input state and move pointers on buttons. The parse
// functions get no Runner, so they check only the words and leave their result in a Step, which is
// all the run functions receive. A bad word is refused while parsing, so the run functions use the
// Step's fields without checking them again. What depends on the scene, such as a control without
// a Button, shows only when the step runs and goes to Runner::fail.
enum class Finger { Press, Hold, Release };

// A finger on the named control: down and up with a click (press), down only (hold) or up only
// (release). A hidden or disabled control ignores it, as it does for a player; letting go counts
// wherever the control is now and whatever happened to it meanwhile.
void runFinger(Runner& r, const Step& s, Finger f) {
    Entity* e = r.entity(s, s.name);
    if (!e) return;
    // A Toggle alone is enough for a press only: hold and release on such a control fail below
    // with "has no Button".
    const bool toggle = f == Finger::Press && e->getComponent<Toggle>();
    if (!e->getComponent<Button>() && !toggle)
        return r.fail(s, e->name + " has no " + (f == Finger::Press ? "Button or Toggle" : "Button"));
    UiPointer& pointer = r.engine.pointer;
    // Release skips downOn, so lifting a finger never takes up a new pointer.
    if (f != Finger::Release && !pointer.downOn(*e)) return r.fail(s, "every pointer is in use");
    // A press does its down and up within one step, with no frame between them. Only a press
    // passes true for the click; a release ends without one.
    if (f != Finger::Hold) pointer.upOn(*e, f == Finger::Press);
}

void runTouch(Runner& r, const Step& s) {
    // The parser limits the finger to 0 to 9; it indexes both touches and touchDown here
    // unchecked.
    const size_t f = static_cast<size_t>(s.integer);
    if (s.mode == "none") {
        r.touchDown[f] = false;
        return;
    }
    Vec2 at;
    std::string err;
    // The position is resolved before anything is written, so a failure leaves the finger's
    // earlier touch as it was.
    if (!r.screenPoint(s.position, at, err)) return r.fail(s, err);
    Touch& t = r.touches[f];
    // The result can be ignored because the parser accepted the same word with the same function,
    // and none has already returned.
    arg::touchPhase(s.mode, t.phase);
    t.fingerId = static_cast<int>(f);
    t.position = at;
    r.touchDown[f] = true;
}

const Command kInput[] = {
    {"tilt", "X [Y [Z]]", "sets the accelerometer reading in g (missing axes are 0), held until changed",
     [](Step& s, const Args& a, std::string& e) {
         if (!arg::count(s, a, 1, 3, e)) return false;
         // Zeros go in first, so the run function can read all three: "tilt 0.5" gives 0.5, 0, 0.
         s.numbers.assign(3, 0.0);
         for (size_t i = 0; i < a.size(); ++i)
             if (!arg::real(a[i], s.numbers[i], e, "an acceleration in g")) return false;
         return true;
     },
     [](Runner& r, const Step& s) {
         r.accelerometer = Vec3{static_cast<float>(s.numbers[0]), static_cast<float>(s.numbers[1]),
                                static_cast<float>(s.numbers[2])};
         // While the keys steer, only the stored reading changes, so their tilt in the engine is
         // not overwritten.
         if (!r.steered) r.engine.input.setAcceleration(r.accelerometer);
     },
     false},
    {"key", "left|right down|up",
     "presses / releases the desktop's steering key of that side (the arrow): the tilt eases to the held "
     "side's and back as with the keyboard, both held cancel out, and while the keys steer their tilt "
     "stands in for the one set with tilt",
     [](Step& s, const Args& a, std::string& e) {
         if (!arg::count(s, a, 2, 2, e)) return false;
         s.name = a[0].text;
         s.mode = a[1].text;
         if (a[0].quoted || (s.name != "left" && s.name != "right")) {
             e = "needs left or right, got " + quoteText(s.name);
             return false;
         }
         if (a[1].quoted || (s.mode != "down" && s.mode != "up")) {
             e = "needs down or up, got " + quoteText(s.mode);
             return false;
         }
         return true;
     },
     [](Runner& r, const Step& s) {
         r.steering.key(s.name == "left" ? SteeringTilt::Side::Left : SteeringTilt::Side::Right,
                        SteeringTilt::Key::Arrow, s.mode == "down");
     },
     false},
    {"touch", "[FINGER] began|moved|stationary|ended|cancelled X Y | [FINGER] none",
     "a touch in the next frame (screen pixels, origin lower-left) of finger 0 to 9 (default 0); after "
     "began/moved it stays down as stationary, after ended/cancelled it is gone; none lifts it",
     [](Step& s, const Args& full, std::string& e) {
         // An optional finger number first.
         int64_t finger = 0;
         // "touch 3 began 10 20" is finger 3, "touch began 10 20" finger 0. A leading 12 is out of
         // range, so it is taken as the mode and refused below.
         const bool hasFinger = !full.empty() && !full[0].quoted && parseInteger(full[0].text, finger, 0, 9);
         // With the finger cut off, both forms have the mode at 0 and the position from 1.
         const Args a(full.begin() + (hasFinger ? 1 : 0), full.end());
         s.integer = finger;
         if (!arg::count(s, a, 1, 4, e)) return false;
         s.mode = a[0].text;
         if (!a[0].quoted && s.mode == "none") return arg::count(s, a, 1, 1, e);
         // Needed only for the check; runTouch converts the word again.
         TouchPhase phase;
         if (a[0].quoted || !arg::touchPhase(s.mode, phase)) {
             e = "needs began, moved, stationary, ended, cancelled or none, got " + quoteText(s.mode);
             return false;
         }
         size_t used = 0;
         // The second count refuses words after the position: with used at 2 there must be exactly
         // three.
         return arg::position(a, 1, false, s.position, used, e) && arg::count(s, a, 1 + used, 1 + used, e);
     },
     runTouch, false},
    {"back", "down|up", "the back key is pressed / released in the next frame",
     [](Step& s, const Args& a, std::string& e) {
         if (!arg::count(s, a, 1, 1, e)) return false;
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
     "clicks a button as a player's finger would (its press, release and click actions; a toggle flips); "
     "a hidden or non-interactable one ignores it",
     arg::object, [](Runner& r, const Step& s) { runFinger(r, s, Finger::Press); }, false},
    {"hold", "OBJ", "puts a finger down on a button (its press actions) and keeps it there", arg::object,
     [](Runner& r, const Step& s) { runFinger(r, s, Finger::Hold); }, false},
    {"release", "OBJ", "lifts the finger from a held button (its release actions)", arg::object,
     [](Runner& r, const Step& s) { runFinger(r, s, Finger::Release); }, false},
};

}  // namespace

// The table has static storage, so the span stays valid after the return.
std::span<const Command> inputCommands() {
    return kInput;
}

}  // namespace vel
