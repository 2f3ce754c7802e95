// The scenario driver: runs a script of commands and expectations against the real game, headless.
// The whole script is parsed before anything runs; an unusable script runs nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "app/script_syntax.h"
#include "app/session.h"

namespace vel {

// Exit codes of the driver, shared by the command line.
inline constexpr int kExitOk = 0;           // every expectation held
inline constexpr int kExitFailed = 1;       // an expectation (or a step) failed
inline constexpr int kExitUnusable = 2;     // unusable script or command line
inline constexpr int kExitSaveFolder = 3;   // the save folder is in use or unusable
inline constexpr int kExitNoDisplay = 4;    // the player found no display to open its window on
inline constexpr int kExitWriteFailed = 5;  // an output file (the recording) could not be written
inline constexpr int kExitNotSaved = 6;     // the last save failed: the game's progress is not on the disk

// A scenario run needs only what every session takes (save folder, seed, settings); `quietLog` keeps the
// game's log lines for `expect log` without printing them.
using ScenarioOptions = SessionOptions;

// A position argument: `X Y`, or `@OBJ DX DY` (that object's position plus the offsets). Where a command
// allows it, `*` leaves a coordinate unchecked.
struct PositionArg {
    std::string anchor;  // the OBJ of @OBJ; empty for an absolute position
    double x = 0, y = 0;
    bool anyX = false, anyY = false;
};

struct Command;
class Engine;

// One parsed script line, ready to run.
struct Step {
    int line = 0;
    const Command* command = nullptr;
    std::string what;         // the line after "expect " (or the whole line), for messages
    std::vector<Token> args;  // the words after the command's name
    std::string name;         // the main name argument: key, scene, OBJ, COMPONENT.FIELD, template …
    std::string mode;         // a keyword argument: began, down, yes, finished …
    std::vector<double> numbers;
    int64_t integer = 0;
    uint64_t unsignedValue = 0;
    bool flag = false;
    PositionArg position;
    std::vector<Token> value;  // the value words of `set` and `expect value`
};

// A parsed script: its steps, or the errors that make it unusable ("FILE:LINE: message").
struct Script {
    std::string name;
    std::vector<Step> steps;
    std::vector<std::string> errors;
    bool stopped = false;  // a termination signal ended the reading: nothing of it may run
};

// Parses a whole script. `name` is used in messages (usually the file path).
Script parseScenario(std::istream& in, const std::string& name);
// The name a step was parsed as ("load", "expect text", …).
const char* commandName(const Step& step);

// Runs one frame of `dt` seconds after the driver has set the engine's inputs; returns false to stop the
// script there (e.g. the window was closed). Empty: Engine::frame. The desktop player passes one that
// also draws and paces, to play a script visibly.
using FrameRunner = std::function<bool(Engine& engine, float dt)>;

// The outcome of a run: expectations that held, expectations and steps that failed, and whether the frame
// runner stopped it early.
struct ScenarioTally {
    int passed = 0;
    int failed = 0;
    bool stopped = false;
};

// Told of each step once it ran, and whether it did without failing (a recording writes down the steps
// that act on the game).
using StepObserver = std::function<void(const Step& step, bool ok)>;

// Runs a usable script (one without errors) on an engine whose session is already open, from whatever
// state it is in. Failures and dumps go to `out`, ending with "N passed, M failed".
ScenarioTally runScript(const Script& script, Engine& engine, std::ostream& out,
                        const FrameRunner& frame = {}, const StepObserver& observer = {});

// Parses and runs a script against a fresh game session; reports to `out` (failures as
// "FILE:LINE: expected …, got …", then "N passed, M failed") and problems that stop it to `err`.
// Returns an exit code (kExitOk … kExitSaveFolder).
int runScenario(std::istream& in, const std::string& name, const ScenarioOptions& options, std::ostream& out,
                std::ostream& err);
// The same for a file; "-" reads standard input.
int runScenarioFile(const std::string& path, const ScenarioOptions& options, std::ostream& out,
                    std::ostream& err);

// The script language reference, generated from the command table (for --help).
std::string scenarioHelp();

}  // namespace vel
