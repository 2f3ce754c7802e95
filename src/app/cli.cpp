/*
 * Turns the argument list into a Parsed and starts one of four ways of running: a run code's
 * verification, a headless script, the headless autopilot, or the desktop player. parseArgs looks
 * options up in kOptions and stores their values, checkUses then refuses combinations that do not
 * fit the mode, and only after that does runMain copy the values into the mode's own options.
 * Failures travel as a non-empty message, which badUsage turns into a line on stderr and an exit
 * code. The mode branches rely on checkUses having passed, so that order must hold.
 */
#include "app/cli.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/autopilot.h"
#include "app/player.h"
#include "app/run_verify.h"
#include "app/scenario.h"
#include "app/script_syntax.h"
#include "services/device/quit_signal.h"
#include "services/store/store.h"
#include "state/daily_road.h"

namespace vel {

namespace {

// Which way of running an option belongs to, for the checks after parsing.
enum class Use { Any, Script, Autoplay, Player, Headless, AutoplayOrPlayer };

// A row here makes an option known, but does not give it an effect: a switch also needs an entry
// in kSwitches, and an option with a value a branch in takeValue. Without one it is accepted and
// silently does nothing.
struct OptionInfo {
    const char* name;
    const char* value;  // null: a switch without a value
    const char* help;
    Use use;
};

// Every option of the command line; --help is generated from this list.
constexpr OptionInfo kOptions[] = {
    {"--help", nullptr, "show this help and exit", Use::Any},
    {"--version", nullptr, "print the version and exit", Use::Any},
    {"--headless", nullptr, "run without a window (with --script or --autoplay)", Use::Headless},
    {"--script", "FILE", "run a scenario file (- reads standard input); in the player it plays visibly",
     Use::Any},
    {"--autoplay", nullptr, "headless: the autopilot plays real runs", Use::Autoplay},
    {"--seconds", "S",
     "autopilot: simulated seconds to play (default 60); player: end the session (as a quit does) once "
     "its frames took S seconds of game time",
     Use::AutoplayOrPlayer},
    {"--runs", "K", "autopilot: stop after K runs (0: no limit)", Use::Autoplay},
    {"--seed", "N", "seed of the game's random generator", Use::Any},
    {"--daily", "YYYY-MM-DD",
     "drive the daily road of that date (UTC): its traffic and pickups; runs started without the menu are "
     "daily runs, and the menu's DAILY ROAD takes this date instead of today's",
     Use::Any},
    {"--data-dir", "DIR",
     "save folder (default: headless a fresh temporary folder, removed afterwards; the player the per-user "
     "data folder)",
     Use::Any},
    {"--set", "KEY=VALUE", "override a setting of settings.ini (e.g. ads.gameId=7654321); may be repeated",
     Use::Any},
    {"--check-counters", nullptr,
     "headless: fail (exit 1) when the game lowers a saved counter (statistics, ads watched, high score)",
     Use::Headless},
    {"--display-hz", "N",
     "autopilot and player: frames come from a display refreshing N times a second (1 to 1000) instead of "
     "the real one; the game still advances in ticks of 1/60 s",
     Use::Any},
    {"--preset", "N", "autopilot: steer by tilt (0, default), the on-screen buttons (1) or touch-drag (2)",
     Use::Autoplay},
    {"--windowed", "WxH", "player: window size in pixels, e.g. 540x960", Use::Player},
    {"--fullscreen", nullptr, "player: fill the screen", Use::Player},
    {"--mute", nullptr, "player: no sound", Use::Player},
    {"--autopilot", nullptr, "player: the autopilot plays in the window (Play, every run, replay)",
     Use::Player},
    {"--record", "FILE", "player: write what the session's frames consumed as a scenario that replays it",
     Use::Player},
    {"--screenshot-every", "N", "player: save a PNG screenshot every N frames", Use::Player},
    {"--screenshot-dir", "DIR", "player: folder for the screenshots", Use::Player},
    {"--open", "CODE",
     "player: verify a daily run's code (or a link or share line holding one) before the game starts, then "
     "show it in the menu with its day's board and RACE THIS GHOST (a verified run joins the board)",
     Use::Player},
    {"--verify", "CODE|FILE|-",
     "replay a daily run's code (the code, a share line or link holding it, a file, or - for standard input) "
     "headless and print its verified score: exit 0 verified, 1 the replay departs from the code (the line "
     "says at which tick and why), 2 a damaged code or one from a road this build cannot replay",
     Use::Any},
};

// Matches the whole name, so abbreviations such as --head are unknown. The pointer refers to the
// static table and stays valid, which lets Parsed::given keep it.
const OptionInfo* findOption(std::string_view name) {
    for (const OptionInfo& o : kOptions)
        if (name == o.name) return &o;
    return nullptr;
}

std::string usage() {
    std::string u =
        "usage: velmora [options]                       the desktop player\n"
        "       velmora --headless --script FILE [options]   run a scenario against the game\n"
        "       velmora --headless --autoplay [--seconds S] [--seed N] [--daily YYYY-MM-DD] [--runs K]\n"
        "                                [--data-dir DIR]\n\n"
        "Options (any order; --opt=VALUE works too; a repeated option takes the last value):\n";
    for (const OptionInfo& o : kOptions) {
        // The left column joins name and placeholder: --script with FILE gives "--script FILE",
        // while a switch such as --mute stands alone.
        u += helpEntry(std::string("  ") + o.name + (o.value ? std::string(" ") + o.value : ""), o.help, 26);
    }
    u += "\nExit codes: 0 ok (also when stopped by SIGTERM, SIGINT or SIGHUP: the save is written first),\n"
         "1 an expectation failed, 2 unusable script or command line, 3 the save folder is in use or\n"
         "unusable, 4 no display for the player (or it went away: the save is written first), 5 an\n"
         "output could not be written (the recording, or a closed standard output), 6 the game could not\n"
         "be saved at the end (one line names the save file and why; 6 wins over 1 and 5).\n\n";
    return u + scenarioHelp();
}

// Writes to stderr, so a rejected command line leaves nothing on standard output for a reader to
// mistake for results.
int badUsage(const std::string& message) {
    std::fprintf(stderr, "velmora: %s (see velmora --help)\n", message.c_str());
    return kExitUnusable;
}

// The optionals tell an option that was not given from one given as zero: --seed 0 and --runs 0
// are real choices, while an absent option leaves the mode's own default in place.
struct Parsed {
    bool help = false, version = false, headless = false, autoplay = false, fullscreen = false, mute = false;
    bool checkCounters = false, autopilot = false;
    std::optional<std::string> script, dataDir, record, screenshotDir, verify, open;
    std::optional<uint64_t> seed;
    // 0 means no date was given; takeValue refuses a date that parses to 0, so the two cannot be
    // confused.
    int32_t daily = 0;
    std::optional<double> seconds;
    std::optional<int> runs, screenshotEvery, displayHz;
    // 0 means no size was given, since --windowed accepts nothing below 1.
    int windowWidth = 0, windowHeight = 0;
    std::vector<std::pair<std::string, std::string>> settings;
    int preset = 0;
    // In command-line order, with an entry for every occurrence, so checkUses reports the first
    // misplaced option.
    std::vector<const OptionInfo*> given;
};

// What each switch (an option without a value) turns on.
constexpr std::pair<std::string_view, bool Parsed::*> kSwitches[] = {
    {"--help", &Parsed::help},
    {"--version", &Parsed::version},
    {"--headless", &Parsed::headless},
    {"--autoplay", &Parsed::autoplay},
    {"--fullscreen", &Parsed::fullscreen},
    {"--mute", &Parsed::mute},
    {"--check-counters", &Parsed::checkCounters},
    {"--autopilot", &Parsed::autopilot},
};

// Reads one option's value into `p`; an empty result means it was fine.
std::string takeValue(const OptionInfo& o, const std::string& v, Parsed& p) {
    // A repeated option overwrites its earlier value here, except --set, which appends. A failed
    // value ends the parse, so a partly filled Parsed is not used.
    const std::string name = o.name;
    auto bad = [&](const char* what) { return name + " needs " + what + ", got " + quoteStart(v); };
    // Run codes are stored unread; whether one is damaged shows only when it is replayed. In the
    // player an empty --open value counts as no code.
    if (name == "--open") {
        p.open = v;
    } else if (name == "--verify") {
        p.verify = v;
    } else if (name == "--script" || name == "--data-dir" || name == "--record" ||
               name == "--screenshot-dir") {
        // An empty path has to be refused here, because the player's options use an empty path to
        // mean that no script, recording or folder was asked for.
        if (v.empty()) return name + " needs a non-empty " + o.value;
        if (name == "--script")
            p.script = v;
        else if (name == "--data-dir")
            p.dataDir = v;
        else if (name == "--record")
            p.record = v;
        else
            p.screenshotDir = v;
    } else if (name == "--seed") {
        uint64_t s = 0;
        if (!parseUnsigned(v, s)) return bad("an unsigned whole number");
        p.seed = s;
    } else if (name == "--daily") {
        p.daily = parseDayStamp(v);
        if (p.daily == 0) return bad("a date YYYY-MM-DD (1970 or later)");
    } else if (name == "--seconds") {
        double s = 0;
        // Zero is refused because the player takes 0 seconds as no time limit, which is the
        // opposite of a very short session.
        if (!parseReal(v, s) || s <= 0) return bad("a number of seconds above 0");
        p.seconds = s;
    } else if (name == "--runs" || name == "--screenshot-every") {
        int64_t n = 0;
        // The upper limit keeps the value within a 32-bit int, so the narrowing cast below loses
        // nothing. 0 is allowed: no limit for --runs, no screenshots for the other.
        if (!parseInteger(v, n, 0, 1'000'000'000)) return bad("a whole number (0 or more)");
        (name == "--runs" ? p.runs : p.screenshotEvery) = static_cast<int>(n);
    } else if (name == "--display-hz") {
        int64_t n = 0;
        if (!parseInteger(v, n, 1, 1000)) return bad("a refresh rate in Hz (1 to 1000)");
        p.displayHz = static_cast<int>(n);
    } else if (name == "--windowed") {
        const size_t x = v.find('x');
        int64_t w = 0, h = 0;
        // For 540x960 the x is at index 3, so the width is read from "540" and the height from
        // "960". The npos test must come first, since the substr calls depend on a real position.
        if (x == std::string::npos || !parseInteger(std::string_view(v).substr(0, x), w, 1, 100000) ||
            !parseInteger(std::string_view(v).substr(x + 1), h, 1, 100000))
            return bad("a size WxH in pixels (e.g. 540x960)");
        p.windowWidth = static_cast<int>(w);
        p.windowHeight = static_cast<int>(h);
    } else if (name == "--preset") {
        int64_t n = 0;
        if (!parseInteger(v, n, 0, 2)) return bad("0 (tilt), 1 (buttons) or 2 (touch-drag)");
        p.preset = static_cast<int>(n);
    } else if (name == "--set") {
        const size_t eq = v.find('=');
        // Splits at the first equals sign, so a=b=c sets a to "b=c". An empty key is refused, but
        // an empty value is allowed: "a=" sets a to nothing.
        if (eq == std::string::npos || eq == 0) return bad("KEY=VALUE");
        p.settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    }
    return {};
}

std::string parseArgs(int argc, char** argv, Parsed& p) {
    // Starts at 1 to skip the program name, and stops at the first error, so only one problem is
    // reported at a time.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::optional<std::string> inlineValue;
        if (arg.starts_with("--")) {
            const size_t eq = arg.find('=');
            // Only the first equals sign separates, so --set=a=b becomes --set with the value
            // "a=b". The value is copied out before arg is cut down to the bare name.
            if (eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg.resize(eq);
            }
        } else if (arg == "-h") {
            arg = "--help";
        }
        const OptionInfo* o = findOption(arg);
        if (!o)
            return arg.starts_with("-") ? "unknown option " + quoteStart(arg)
                                        : "unexpected argument " + quoteStart(arg);
        p.given.push_back(o);
        if (!o->value) {
            // Tests whether a value is present, not whether it has text, so even "--mute=" is
            // refused.
            if (inlineValue) return arg + " takes no value";
            for (const auto& [name, flag] : kSwitches)
                if (arg == name) p.*flag = true;
            continue;
        }
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < argc) {
            // The next argument is taken whatever it looks like: "--script --headless" reads a
            // file named --headless and does not turn headless on. This is also how a lone "-"
            // gets through as a value.
            value = argv[++i];
        } else {
            return arg + " needs a value (" + o->value + ")";
        }
        if (std::string e = takeValue(*o, value, p); !e.empty()) return e;
    }
    return {};
}

// Rejects options that do not belong to the chosen way of running.
std::string checkUses(const Parsed& p) {
    // Runs after the whole line is parsed, so the order of options does not matter: --runs 3 may
    // come before --headless --autoplay.
    for (const OptionInfo* o : p.given) {
        const std::string n = o->name;
        switch (o->use) {
            case Use::Any:
                break;
            case Use::Headless:
                if (!p.headless && n != "--headless") return n + " needs --headless";
                break;
            case Use::Script:
                if (!(p.headless && p.script)) return n + " is only used with --headless --script";
                break;
            case Use::Autoplay:
                if (n == "--seconds" && !p.headless && p.autopilot) break;  // the player's autopilot
                if (!p.headless) return n + " needs --headless";
                if (!p.autoplay) return n + " is only used with --autoplay";
                break;
            case Use::Player:
                if (p.headless) return n + " is for the desktop player, not with --headless";
                break;
            case Use::AutoplayOrPlayer:
                if (p.headless && !p.autoplay) return n + " is only used with --autoplay or in the player";
                break;
        }
    }
    if (p.verify && (p.script || p.autoplay || p.autopilot || p.record))
        return "--verify replays a run's code on its own, without --script, --autoplay, --autopilot or "
               "--record";
    if (p.headless && p.script && p.autoplay) return "--script and --autoplay cannot be combined";
    // runMain depends on this check: once --verify and --script are ruled out, --headless can only
    // mean the autopilot.
    if (p.headless && !p.script && !p.autoplay && !p.verify)
        return "--headless needs --script FILE or --autoplay";
    if (p.autopilot && p.script) return "--script and --autopilot cannot be combined";
    if (p.displayHz && p.script)
        return "--display-hz is for the autopilot and the player; a script says display HZ itself";
    return {};
}

// The options every mode shares, from the command line.
void takeShared(const Parsed& p, SessionOptions& o) {
    // Folder and seed are copied only when given, so the defaults in SessionOptions survive. The
    // date is copied as it is, 0 standing for none.
    if (p.dataDir) o.dataDir = *p.dataDir;
    if (p.seed) o.seed = *p.seed;
    o.dailyDate = p.daily;
    o.settings = p.settings;
    o.checkCounters = p.checkCounters;
}

}  // namespace

// Checks form only: no file is opened and no code replayed, so a script that does not exist still
// passes. Help and version skip checkUses just as in runMain, and the two must stay in step.
std::string checkCommandLine(int argc, char** argv) {
    Parsed p;
    if (std::string e = parseArgs(argc, argv, p); !e.empty()) return e;
    if (p.help || p.version) return {};
    return checkUses(p);
}

int runMain(int argc, char** argv) {
    // Comes before everything else, so that a signal arriving while a script is still being read
    // is already noticed.
    installQuitSignals();
    Parsed p;
    if (std::string e = parseArgs(argc, argv, p); !e.empty()) return badUsage(e);
    // A parse error wins over --help, but a misplaced option does not: "--help --runs 3" prints
    // the help, although --runs alone is refused.
    if (p.help) {
        std::fputs(usage().c_str(), stdout);
        return kExitOk;
    }
    if (p.version) {
        std::printf("velmora %s\n", VELMORA_VERSION);
        return kExitOk;
    }
    if (std::string e = checkUses(p); !e.empty()) return badUsage(e);

    // Must precede the headless branches: --verify may be combined with --headless, and would
    // otherwise end up in the autopilot.
    if (p.verify) {
        // A verified run joins the board of the save folder: the one given, else the player's own once
        // it holds a save (a machine where the game was never played gets no folder from --verify).
        std::filesystem::path board = p.dataDir ? std::filesystem::path(*p.dataDir) : std::filesystem::path();
#ifdef VELMORA_HAVE_SDL
        std::string noFolder;
        std::error_code ec;
        // Applies only without --data-dir; a folder that was given is kept even when it holds no
        // save. The error_code overload does not throw, and a failed lookup counts as no save. The
        // reason in noFolder is dropped, because verification goes on without a folder.
        if (board.empty() && defaultSaveFolder(board, noFolder) &&
            !std::filesystem::is_regular_file(board / Store::kSaveName, ec))
            board.clear();
#endif
        return runVerify(*p.verify, std::cout, std::cerr, board);
    }
    if (p.headless && p.script) {
        ScenarioOptions o;
        takeShared(p, o);
        const int rc = runScenarioFile(*p.script, o, std::cout, std::cerr);
        std::cout.flush();
        return rc;
    }
    // checkUses guarantees --autoplay here, so it is not tested again.
    if (p.headless) {
        AutopilotOptions o;
        takeShared(p, o);
        if (p.seconds) o.seconds = *p.seconds;
        if (p.runs) o.runs = *p.runs;
        if (p.displayHz) o.displayHz = *p.displayHz;
        o.controlPreset = p.preset;
        return runAutopilot(o);
    }
#ifdef VELMORA_HAVE_SDL
    // --runs and --preset are not passed on, because checkUses refuses them without --headless.
    PlayerOptions o;
    takeShared(p, o);
    o.windowWidth = p.windowWidth;
    o.windowHeight = p.windowHeight;
    o.fullscreen = p.fullscreen;
    o.mute = p.mute;
    o.autopilot = p.autopilot;
    if (p.seconds) o.seconds = *p.seconds;
    if (p.displayHz) o.displayHz = *p.displayHz;
    if (p.script) o.script = *p.script;
    if (p.record) o.record = *p.record;
    if (p.screenshotEvery) o.screenshotEvery = *p.screenshotEvery;
    if (p.screenshotDir) o.screenshotDir = *p.screenshotDir;
    if (p.open) o.openRun = *p.open;
    return runPlayer(o);
#else
    // Reached by any command line that is neither headless nor --verify, including one with no
    // options at all.
    std::fprintf(stderr, "velmora: this build has no desktop player; use --headless (see velmora --help)\n");
    return kExitUnusable;
#endif
}

}  // namespace vel
