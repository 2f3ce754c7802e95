// Running a parsed scenario: the frames with the script's input, the objects its words name, the tally.
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "app/counter_watch.h"
#include "app/scenario_command.h"
#include "app/script_source.h"
#include "app/session.h"
#include "engine/entity.h"
#include "engine/scene.h"
#include "runtime/engine.h"
#include "services/device/quit_signal.h"
#include "services/scene/render.h"
#include "services/scene/ui.h"

namespace vel {

Runner::Runner(Engine& e, const Script& script, std::ostream& out, const FrameRunner& frameFn)
    : engine(e), script_(script), out_(out), frameFn_(frameFn) {
    // The resolver captures `this`, so a Runner must stay where it was built; a copied or moved
    // one would still look things up through the first.
    resolver_ = [this](const std::string& w, ObjectTarget& t, std::string& err) {
        return resolve(w, t, err);
    };
}

// Runs one game frame: the input is set first, then the engine runs, then the touches are aged for
// the next frame. Once `stopped` is set it does nothing, so commands may call it in a loop.
void Runner::frame() {
    if (stopped) return;
    std::array<Touch, Input::kMaxTouches> now;
    int n = 0;
    // Fingers that are down are packed to the front: with 0 and 2 down, they become entries 0 and
    // 1 and n is 2.
    for (size_t f = 0; f < touches.size(); ++f)
        if (touchDown[f]) now[static_cast<size_t>(n++)] = touches[f];
    engine.input.setTouches(now.data(), n);
    if (Vec3 t; steering.tilt(dt, t)) {
        engine.input.setAcceleration(t);
        steered = true;
    } else if (steered) {
        // Steering has just ended, so the script's own accelerometer value is put back once.
        // `steered` remembers that there is something to undo.
        engine.input.setAcceleration(accelerometer);
        steered = false;
    }
    if (!frameFn_)
        engine.frame(dt);
    else if (!frameFn_(engine, dt))
        stopped = true;
    // Must come after the engine's frame. An ended or cancelled touch is seen for one frame and
    // then lifted; any other phase becomes stationary, so a touch that began does not begin again
    // in the next frame.
    for (size_t f = 0; f < touches.size(); ++f) {
        if (!touchDown[f]) continue;
        if (touches[f].phase == TouchPhase::Ended || touches[f].phase == TouchPhase::Canceled)
            touchDown[f] = false;
        else
            touches[f].phase = TouchPhase::Stationary;
    }
}

// Plays one display frame from the repeating list, which must not be empty. The clock turns its
// duration into a number of game frames, so one call may run none, one or several.
double Runner::displayFrame() {
    const double t = displayFrames[displayNext];
    displayNext = (displayNext + 1) % displayFrames.size();
    for (int n = clock.advance(t); n > 0 && !stopped; --n) frame();
    return t;
}

void Runner::say(const Step& s, const std::string& message) {
    out_ << script_.name << ':' << s.line << ": " << message << '\n';
}

// Counts one expectation as passed or failed. A failure is reported and the script goes on.
void Runner::check(const Step& s, bool ok, const std::string& actual) {
    if (ok) {
        ++passed;
        return;
    }
    ++failed;
    say(s, "expected " + s.what + ", got " + actual);
}

// For a step that could not be carried out. It counts as a failure even if the command is no
// expectation, so such a run does not end as passed.
void Runner::fail(const Step& s, const std::string& problem) {
    ++failed;
    say(s, s.command->expectation ? "expected " + s.what + ", got " + problem : s.what + ": " + problem);
}

Scene* Runner::scene() const {
    return engine.scene();
}

// Finds the object a word stands for. With a dot, the part before it is looked up as a component
// or statics, and the field must refer to an object; without one, a component comes before an
// entity of the same name.
bool Runner::resolve(const std::string& word, ObjectTarget& t, std::string& err) {
    t = ObjectTarget{};
    Scene* s = scene();
    if (!s) {
        err = "no scene is loaded";
        return false;
    }
    const size_t dot = word.find('.');
    if (dot != std::string::npos) {
        const std::string cls = word.substr(0, dot);
        // Once this name is found, a bad or empty field is an error and no entity is looked for.
        // An entity whose own name has a dot, such as "Door.1", is therefore reached only if
        // nothing described is called "Door".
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
    if (Component* c = findSceneComponent(s, word)) {
        t.component = c;
        t.entity = &c->entity();
        return true;
    }
    if (Entity* e = s->find(word)) return t.entity = e, true;
    err = "no object " + quoteText(word);
    return false;
}

// Reports the failure itself, so a caller that gets null should just return; calling fail() again
// would count the step twice.
Entity* Runner::entity(const Step& s, const std::string& word) {
    ObjectTarget t;
    std::string err;
    if (!resolve(word, t, err)) {
        fail(s, err);
        return nullptr;
    }
    return t.entity;
}

// Without an anchor the numbers are the point itself, with one they are offsets: "@Door 1 0" with
// the door at (5, 2) gives (6, 2). `out` is only meaningful when the result is true.
bool Runner::worldPoint(const PositionArg& p, Vec2& out, std::string& err) {
    out = {static_cast<float>(p.x), static_cast<float>(p.y)};
    if (p.anchor.empty()) return true;
    ObjectTarget t;
    if (!resolve(p.anchor, t, err)) return false;
    out = out + Vec2{t.entity->position.x, t.entity->position.y};
    return true;
}

bool Runner::screenPoint(const PositionArg& p, Vec2& out, std::string& err) {
    out = {static_cast<float>(p.x), static_cast<float>(p.y)};
    if (p.anchor.empty()) return true;
    ObjectTarget t;
    if (!resolve(p.anchor, t, err)) return false;
    const Entity& e = *t.entity;
    Vec2 at;
    if (const Canvas* c = canvasOf(e)) {
        // The rectangle is in the units of the canvas's reference resolution and is scaled to the
        // screen. With a reference width of 800 and a screen width of 1600, a rectangle at x 100
        // that is 50 wide has its centre at 125 * 2 = 250.
        const Rect r = uiRect(e, c->referenceResolution);
        const float sx = static_cast<float>(engine.screen.width) / c->referenceResolution.x;
        const float sy = static_cast<float>(engine.screen.height) / c->referenceResolution.y;
        at = {(r.x + r.width * 0.5f) * sx, (r.y + r.height * 0.5f) * sy};
    } else if (const Camera* cam = Camera::main()) {
        at = cam->worldToScreenPoint(e.position);
    } else {
        err = "no camera to place " + quoteText(p.anchor) + " on the screen";
        return false;
    }
    // The offsets are added after the scaling, so they are in screen units even for an object on a
    // canvas.
    out = out + at;
    return true;
}

// `word` must have passed arg::field, which guarantees the dot and a path that parses. On false
// the failure is already reported.
bool Runner::field(const Step& s, const std::string& word, Described& d, FieldPath& path) {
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

// Runs the steps in order. Only `stopped` ends the script early; failed steps do not. The tally is
// written in either case.
ScenarioTally runScript(const Script& script, Engine& engine, std::ostream& out, const FrameRunner& frame,
                        const StepObserver& observer) {
    Runner runner(engine, script, out, frame);
    for (const Step& step : script.steps) {
        if (runner.stopped) break;
        const int failed = runner.failed;
        step.command->run(runner, step);
        // The observer learns whether this step added a failure, found by comparing the count from
        // before the step.
        if (observer) observer(step, runner.failed == failed);
    }
    if (runner.stopped) out << script.name << ": stopped before the end of the script\n";
    out << runner.passed << " passed, " << runner.failed << " failed\n";
    out.flush();
    return ScenarioTally{runner.passed, runner.failed, runner.stopped};
}

namespace {
int reportLost(const std::string& name, std::ostream& err) {
    err << "velmora: the report of " << name << " could not be written (its output is closed)\n";
    return kExitWriteFailed;
}
}  // namespace

// Parses the whole script before opening the session, so an unusable one never gets as far as the
// save folder. Once the session is open, each return goes through session.finish(), which gets the
// exit code and has the last word on it.
int runScenario(std::istream& in, const std::string& name, const ScenarioOptions& options, std::ostream& out,
                std::ostream& err) {
    Script script;
    try {
        script = parseScenario(in, name);
    } catch (const std::bad_alloc&) {
        err << "velmora: the script " << name << " needs more memory than there is; nothing was run\n";
        return kExitUnusable;
    }
    // Checked before the errors, since an interrupted reading may have left some; being told to
    // quit is not a failure of the script.
    if (script.stopped) {
        err << "velmora: " << quitSignalName(quitSignal()) << " received while reading " << name
            << "; nothing was run\n";
        return kExitOk;
    }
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
    std::optional<CounterWatch> watch;
    // Started after the session has opened and before the first step, so it covers the whole
    // script.
    if (options.checkCounters) watch.emplace();
    // A termination signal ends the script between two frames; the session then closes as usual.
    const ScenarioTally tally = runScript(script, session.engine(), out, [](Engine& e, float dt) {
        // False makes the runner set `stopped`, which skips the remaining frames and steps.
        if (quitSignalled()) return false;
        e.frame(dt);
        return true;
    });
    if (tally.stopped && quitSignalled())
        err << "velmora: " << quitSignalName(quitSignal()) << " received; stopped " << name
            << " and saved the game\n";
    // A saved counter that went down fails the run even if every expectation held, so this comes
    // before the tally is looked at.
    if (watch && !watch->decreases().empty()) {
        for (const std::string& d : watch->decreases()) out << name << ": a saved counter " << d << '\n';
        if (!out.flush()) return session.finish(reportLost(name, err), err);
        return session.finish(kExitFailed, err);
    }
    // Nobody read the report (a closed pipe): the game is saved, but the run cannot count as passed.
    if (!out.flush()) return session.finish(reportLost(name, err), err);
    return session.finish(tally.failed ? kExitFailed : kExitOk, err);
}

// Reads the whole text first, from a file or from stdin for "-", and parses it from memory. A
// signal during the reading ends with the same exit code as one during the parsing.
int runScenarioFile(const std::string& path, const ScenarioOptions& options, std::ostream& out,
                    std::ostream& err) {
    std::string text, error;
    switch (readScript(path, text, error)) {
        case ScriptRead::kOk:
            break;
        case ScriptRead::kRefused:
            err << error << '\n';
            return kExitUnusable;
        case ScriptRead::kStopped:
            err << "velmora: " << quitSignalName(quitSignal()) << " received while reading "
                << (path == "-" ? std::string("stdin") : scriptWord(path)) << "; nothing was run\n";
            return kExitOk;
    }
    std::istringstream in(std::move(text));
    return runScenario(in, path == "-" ? "stdin" : scriptWord(path), options, out, err);
}

}  // namespace vel
