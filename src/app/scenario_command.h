// Inside the scenario driver: the command record, the argument checks the parsers use, and the state of
// one run that the commands work on. The commands themselves live in groups (scenario_commands_*.cpp);
// the parser and the help read them through scenarioCommands().
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "app/reflection_access.h"
#include "app/scenario.h"
#include "engine/math.h"
#include "engine/tick_clock.h"
#include "services/desktop/steering.h"
#include "services/device/input.h"

namespace vel {

class Runner;
class Scene;
using Args = std::vector<Token>;

// One scenario command: its name (one or two words), how it is written, what it does, how its arguments
// are checked before the run and what it does during the run.
struct Command {
    const char* name;
    const char* syntax;
    const char* help;
    bool (*parse)(Step& step, const Args& args, std::string& error);
    void (*run)(Runner& runner, const Step& step);
    bool expectation;
};

// The command groups, in the order --help lists them. Each group's table is the only list of its
// commands.
std::span<const Command> controlCommands();      // store, load, frames, seconds, dt, seed
std::span<const Command> inputCommands();        // tilt, key, touch, back, press, hold, release
std::span<const Command> objectCommands();       // call, set, show, hide, spawn, place
std::span<const Command> deviceCommands();       // screen, safearea, ads …
std::span<const Command> expectationCommands();  // expect …
std::span<const Command> outputCommands();       // dump …, echo
// Every command, group after group.
const std::vector<const Command*>& scenarioCommands();

// The frame time a run starts with, and the most frames one step may run (frames N, seconds S).
inline constexpr float kDefaultDt = 1.0f / 60.0f;
inline constexpr int64_t kMaxFrames = 100'000'000;

// Argument checks used by the parsers: each sets `e` to what is wrong and returns false.
namespace arg {
bool count(const Step& s, const Args& a, size_t lo, size_t hi, std::string& e);
bool real(const Token& t, double& out, std::string& e, const char* what = "a number");
bool realAtLeast(const Token& t, double lo, double& out, std::string& e, const char* what);
bool integer(const Token& t, int64_t lo, int64_t hi, int64_t& out, std::string& e, const char* what);
bool int32(const Token& t, int64_t& out, std::string& e);
bool yesNo(const Token& t, bool& out, std::string& e);
bool name(const Token& t, std::string& out, std::string& e, const char* what);
// COMPONENT.REST with both parts present.
bool dotted(const Token& t, std::string& out, std::string& e, const char* what);
// COMPONENT.FIELD or COMPONENT.FIELD[INDEX].
bool field(const Token& t, std::string& out, std::string& e);
// `X Y` or `@OBJ DX DY` starting at a[i] (`*` for an unchecked coordinate where `allowStar`); `used` is
// how many words it took.
bool position(const Args& a, size_t i, bool allowStar, PositionArg& p, size_t& used, std::string& e);
bool touchPhase(const std::string& w, TouchPhase& out);

// Parsers several commands share.
bool nothing(Step& s, const Args& a, std::string& e);
bool object(Step& s, const Args& a, std::string& e);
bool objectYesNo(Step& s, const Args& a, std::string& e);
bool keyInt(Step& s, const Args& a, std::string& e);
bool fieldValue(Step& s, const Args& a, std::string& e);
// S: seconds, 0 or more, into numbers[0].
bool seconds(Step& s, const Args& a, std::string& e);
// OBJ X Y or OBJ @ANCHOR DX DY (see position).
bool objectAt(Step& s, const Args& a, bool allowStar, std::string& e);
}  // namespace arg

// The state of one run: the engine, the frame time, the held touch and the tally.
class Runner {
  public:
    Runner(Engine& e, const Script& script, std::ostream& out, const FrameRunner& frameFn);

    Engine& engine;
    float dt = kDefaultDt;
    // The touches by finger: each down finger is present in the next frame with its phase (in finger
    // order); after a began, moved or stationary frame it stays down as stationary where it is, after an
    // ended or cancelled frame it is gone.
    std::array<bool, Input::kMaxTouches> touchDown{};
    std::array<Touch, Input::kMaxTouches> touches{};
    // The desktop's steering keys (`key`), eased as the player's keyboard is. While they steer, or
    // ease back to level, their tilt is the frame's; after that the accelerometer's reading (`tilt`)
    // is again.
    SteeringTilt steering;
    Vec3 accelerometer;
    bool steered = false;  // the last frame's tilt was the keys'
    int passed = 0, failed = 0;
    bool stopped = false;  // the frame runner asked to stop: later frames and steps do not run

    // Runs one frame with the script's input.
    void frame();

    // The display the script's frames are shown on (`display`): while `displayFrames` is empty there is
    // none, and `frames`/`seconds` run engine frames of `dt` each. Otherwise each displayed frame takes
    // the next of these frame times (over again from the first after the last) and runs the ticks the
    // player's clock makes of it.
    std::vector<double> displayFrames;
    size_t displayNext = 0;
    TickClock clock;
    bool onDisplay() const { return !displayFrames.empty(); }
    // One displayed frame: runs its ticks and returns its time.
    double displayFrame();
    std::ostream& out() { return out_; }
    // "FILE:LINE: message".
    void say(const Step& s, const std::string& message);
    // An expectation's outcome; `actual` is what was found instead.
    void check(const Step& s, bool ok, const std::string& actual);
    // A step that could not do its work (missing object, unfitting value …).
    void fail(const Step& s, const std::string& problem);

    Scene* scene() const;
    // OBJ: COMPONENT.FIELD (what the field refers to; for a component, its entity), COMPONENT (its
    // entity) or an entity name, in that order.
    bool resolve(const std::string& word, ObjectTarget& t, std::string& err);
    // The entity an OBJ names, or null after reporting the step as failed.
    Entity* entity(const Step& s, const std::string& word);
    // A position in world units (@OBJ: the entity's position).
    bool worldPoint(const PositionArg& p, Vec2& out, std::string& err);
    // A position in screen pixels (@OBJ: a UI element's centre with the canvas stretched over the
    // screen, or a world entity seen through the main camera).
    bool screenPoint(const PositionArg& p, Vec2& out, std::string& err);
    FieldContext fieldContext() const { return FieldContext{&resolver_, scene()}; }
    // COMPONENT.FIELD split into what it describes and the field; false after reporting the step.
    bool field(const Step& s, const std::string& word, Described& d, FieldPath& path);

  private:
    const Script& script_;
    std::ostream& out_;
    const FrameRunner& frameFn_;
    ObjectResolver resolver_;
};

}  // namespace vel
