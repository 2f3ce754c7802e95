// Scenario commands that drive the run and the simulated device: the store, scene loads, frames and
// time, the seed, the screen and the simulated ad service.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "app/scenario_command.h"
#include "app/script_source.h"
#include "runtime/engine.h"
#include "services/device/ads.h"
#include "state/daily_road.h"

namespace vel {

namespace {

// Advances the run by frames and changes the settings later frames use. Two modes share the
// Runner's dt, displayFrames, displayNext and clock: frames of a fixed time, or displayed frames
// with times from a list. The frames and seconds commands ask onDisplay() which one applies, while
// dt and display switch between them. Loops that run frames also end when r.stopped is set. The
// device commands instead write the engine's screen values and steer its simulated ad service.
constexpr int kMaxLoadFrames = 8;  // a requested load happens at the end of the next frame

void runLoad(Runner& r, const Step& s) {
    Engine& eng = r.engine;
    // With no scene yet, the load is expected to take effect within loadScene itself, so the
    // result is checked at once and one frame completes the scene's first.
    if (!eng.scene()) {
        eng.loadScene(s.name);
        if (!eng.scene()) return r.fail(s, "the scene could not be built");
        r.frame();
        return;
    }
    // The counter is read before the request because a change in it is the sign of success.
    // Comparing scene names would miss a reload of the same scene.
    const int before = eng.sceneLoads();
    eng.loadScene(s.name);
    // The loop ends as soon as the counter moves, so the frame limit matters only for a load that
    // does not come.
    for (int i = 0; i < kMaxLoadFrames && eng.sceneLoads() == before && !r.stopped; ++i) r.frame();
    // A stopped run says nothing about the load, so it must leave before the check that would
    // report a failure.
    if (r.stopped) return;
    if (eng.sceneLoads() == before) return r.fail(s, "the scene did not load");
    // The counter moved at the end of a frame, so the new scene has not had one of its own yet.
    r.frame();
}

void runSeconds(Runner& r, const Step& s) {
    // Frame times add up in float steps: a thousandth of a frame's slack keeps 1 s at 60 frames.
    if (r.onDisplay()) {
        // Display time: the displayed frames' times add up to S (each frame runs the ticks it makes).
        double shortest = r.displayFrames[0];
        // The shortest time gives the largest number of frames S could need. With times of 0.01
        // and 0.02 s in turn, 1 s is counted as 100 frames although about 67 run.
        for (double t : r.displayFrames) shortest = std::min(shortest, t);
        if (s.numbers[0] / shortest > kMaxFrames)
            return r.fail(s, "on this display that is more than " + std::to_string(kMaxFrames) + " frames");
        // The sum grows by what each displayed frame returns, so uneven frame times are counted as
        // they come. S of 0 runs no frame.
        for (double passed = 0; passed < s.numbers[0] - shortest * 1e-3 && !r.stopped;)
            passed += r.displayFrame();
        return;
    }
    // The frame time is copied once, so the limit check and the sum below use the same value
    // throughout.
    const double dt = r.dt;
    if (s.numbers[0] / dt > kMaxFrames)
        return r.fail(s, "at a frame time of " + formatReal(r.dt) + " s that is more than " +
                             std::to_string(kMaxFrames) + " frames");
    // Counting the frames as well bounds the loop by itself, apart from the division above.
    int64_t n = 0;
    for (double passed = 0; passed < s.numbers[0] - dt * 1e-3 && n <= kMaxFrames && !r.stopped;
         passed += dt, ++n)
        r.frame();
}

// A frame time as a display gives it: above 0 and at most 10 seconds.
bool frameTime(double t) {
    // Zero has to be refused: runSeconds divides by the shortest of these times, and a frame of 0
    // s would not bring its sum forward.
    return std::isfinite(t) && t > 0 && t <= 10;
}

// display HZ | display trace FILE | display off. The frame times go in numbers (none: off).
bool parseDisplay(Step& s, const Args& a, std::string& e) {
    if (!arg::count(s, a, 1, 2, e)) return false;
    // Nothing is added to numbers here, and that empty list is what runDisplay takes as off. A
    // quoted "off" is not the keyword and goes on to the refresh rate check.
    if (!a[0].quoted && a[0].text == "off") return arg::count(s, a, 1, 1, e);
    if (!a[0].quoted && a[0].text == "trace") {
        if (!arg::count(s, a, 2, 2, e)) return false;
        if (a[1].text.empty()) return e = "trace needs a file of frame times", false;
        std::string text;
        // The file is read while parsing, so a bad trace is refused before the step runs, and the
        // run needs only the times kept in the step. For kRefused the message is left to
        // readScript, which was given e.
        switch (readScript(a[1].text, text, e)) {
            case ScriptRead::kOk:
                break;
            case ScriptRead::kRefused:
                return false;
            case ScriptRead::kStopped:
                return e = "stopped while reading " + scriptWord(a[1].text), false;
        }
        std::istringstream in(text);
        std::string line;
        // Blank and comment lines are counted too, so the number in the message matches the line
        // in the file.
        for (int n = 1; std::getline(in, line); ++n) {
            const size_t hash = line.find('#');
            // Without a # the position is npos and substr keeps the whole line. "0.016 # slow"
            // leaves just 0.016.
            std::istringstream words(line.substr(0, hash));
            std::string word, extra;
            if (!(words >> word)) continue;  // blank or only a comment
            double t = 0;
            // A second word before the # is an error, so "0.016 0.017" is refused instead of
            // losing its second time.
            if ((words >> extra) || !parseReal(word, t) || !frameTime(t)) {
                e = scriptWord(a[1].text) + ":" + std::to_string(n) +
                    ": needs one frame time in seconds (above 0, at most 10), got " + quoteText(line);
                return false;
            }
            s.numbers.push_back(t);
        }
        // A file with only blanks and comments must fail here, because its empty list would
        // otherwise switch the display off.
        if (!s.numbers.empty()) return true;
        e = scriptWord(a[1].text) + " holds no frame times";
        return false;
    }
    // The first count let two words through for trace; a rate takes one, so "display 60 75" stops
    // here.
    if (!arg::count(s, a, 1, 1, e)) return false;
    int64_t hz = 0;
    if (!arg::integer(a[0], 1, 1000, hz, e, "a refresh rate in Hz (1 to 1000), trace FILE or off"))
        return false;
    // A fixed rate is a trace with a single entry: 60 Hz becomes one time of about 0.01667 s, used
    // over and over.
    s.numbers = {1.0 / static_cast<double>(hz)};
    return true;
}

// Starts the new list at its first time with a fresh clock, so nothing counted under the previous
// display carries over. When the list is empty dt is left alone, and the display command sets it
// afterwards.
void runDisplay(Runner& r, const Step& s) {
    r.displayFrames = s.numbers;
    r.displayNext = 0;
    r.clock = TickClock{};
    // The ticks are the player's: 1/60 s each.
    if (r.onDisplay()) r.dt = TickClock::kTickSeconds;
}

bool parseDt(Step& s, const Args& a, std::string& e) {
    // The slot must exist before arg::real writes to it.
    s.numbers.resize(1);
    if (!arg::count(s, a, 1, 1, e) || !arg::real(a[0], s.numbers[0], e, "a frame time in seconds"))
        return false;
    // The frame time is kept as a float: what is checked is what the frames will get.
    const float stored = static_cast<float>(s.numbers[0]);
    // isnormal turns away zero, infinity, NaN and values too small for a normal float, but it
    // accepts negative ones, hence the separate test against 0.
    if (std::isnormal(stored) && stored > 0 && stored <= 10) return true;
    e = "the frame time must be above 0 and at most 10 seconds, got " + a[0].text;
    // The typed value can be in range while the stored one is not: 1e-50 is above 0 as a double
    // but becomes 0 as a float.
    if (s.numbers[0] > 0 && s.numbers[0] <= 10) e += " (too small to keep as a frame time)";
    return false;
}

// Stores the result as a number: the three words become their ShowResult values, and any other
// int32 is taken as typed, so results without a word can be simulated too. The range keeps the
// later cast to int exact. Quoted words are refused even when they match.
bool adResult(const Token& t, int64_t& out, std::string& e) {
    if (!t.quoted) {
        if (t.text == "finished") return out = static_cast<int>(ShowResult::Finished), true;
        if (t.text == "skipped") return out = static_cast<int>(ShowResult::Skipped), true;
        if (t.text == "failed") return out = static_cast<int>(ShowResult::Failed), true;
        if (parseInteger(t.text, out, INT32_MIN, INT32_MAX)) return true;
    }
    e = "needs finished, skipped, failed or a number, got " + quoteText(t.text);
    return false;
}

const Command kControl[] = {
    {"store", "KEY VALUE", "writes a key of the store now", arg::keyInt,
     [](Runner& r, const Step& s) { r.engine.store.setInt(s.name, static_cast<int32_t>(s.integer)); }, false},
    {"load", "SCENE", "loads splash, mainmenu or game and runs frames until its first frame is complete",
     [](Step& s, const Args& a, std::string& e) {
         if (!arg::count(s, a, 1, 1, e) || !arg::name(a[0], s.name, e, "a scene name")) return false;
         // An unknown scene is refused while parsing, so runLoad only sees names that have a
         // builder.
         if (findSceneBuilder(s.name)) return true;
         e = "no scene named " + quoteText(s.name);
         return false;
     },
     runLoad, false},
    {"frames", "N", "runs N frames (on a display: N displayed frames, each with the ticks it makes)",
     [](Step& s, const Args& a, std::string& e) {
         return arg::count(s, a, 1, 1, e) &&
                arg::integer(a[0], 0, kMaxFrames, s.integer, e, "a frame count (0 or more)");
     },
     [](Runner& r, const Step& s) {
         for (int64_t i = 0; i < s.integer && !r.stopped; ++i)
             r.onDisplay() ? void(r.displayFrame()) : r.frame();
     },
     false},
    {"seconds", "S",
     "runs frames until S seconds of unscaled frame time have passed (on a display: S seconds of display "
     "time)",
     arg::seconds, runSeconds, false},
    {"dt", "S",
     "sets the engine's raw frame time of later frames (default 1/60 s); frames no longer go through a "
     "display",
     parseDt,
     [](Runner& r, const Step& s) {
         // This is the same conversion parseDt tested, so the frames get exactly the value that
         // was checked.
         r.dt = static_cast<float>(s.numbers[0]);
         // With the times left in place, frames and seconds would go on running displayed frames.
         r.displayFrames.clear();
     },
     false},
    {"display", "HZ|trace FILE|off",
     "later frames are a display's, refreshing HZ times a second or taking the frame times of FILE (one "
     "a line, in seconds, # comments; over again after the last): each displayed frame runs the ticks of "
     "1/60 s the player's clock makes of it; off: engine frames of 1/60 s again",
     parseDisplay,
     [](Runner& r, const Step& s) {
         runDisplay(r, s);
         // Off returns to the default frame time, not to one that an earlier dt command had set.
         if (!r.onDisplay()) r.dt = kDefaultDt;
     },
     false},
    {"seed", "N", "seeds the game's random generator",
     [](Step& s, const Args& a, std::string& e) {
         if (!arg::count(s, a, 1, 1, e)) return false;
         if (!a[0].quoted && parseUnsigned(a[0].text, s.unsignedValue)) return true;
         e = "needs an unsigned whole number, got " + quoteText(a[0].text);
         return false;
     },
     [](Runner& r, const Step& s) { r.engine.random.setSeed(s.unsignedValue); }, false},
    {"daily", "YYYY-MM-DD|off",
     "runs of the scene game loaded from now on drive the daily road of that date (UTC), and DAILY ROAD "
     "takes that date; off: ordinary runs again (DAILY ROAD keeps the date)",
     [](Step& s, const Args& a, std::string& e) {
         if (!arg::count(s, a, 1, 1, e)) return false;
         if (!a[0].quoted && a[0].text == "off") return s.flag = false, true;
         s.flag = true;
         // Zero stands for "not a date", and a quoted word is given the same value, so one test
         // below refuses both.
         s.integer = a[0].quoted ? 0 : parseDayStamp(a[0].text);
         if (s.integer != 0) return true;
         e = "needs a date YYYY-MM-DD (1970 or later) or off, got " + quoteText(a[0].text);
         return false;
     },
     [](Runner&, const Step& s) {
         // The date is pinned before the mode is switched on. Off skips the pin, which is why the
         // earlier date stays. Both calls go to DailyMode and not to the Runner, which is unused.
         if (s.flag) DailyMode::pinDate(static_cast<DayStamp>(s.integer));
         DailyMode::setActive(s.flag);
     },
     false},
    {"today", "YYYY-MM-DD|clock",
     "the daily road takes that date as today's (UTC): what the day's bests count as later than tomorrow; "
     "clock: the system clock's date again",
     [](Step& s, const Args& a, std::string& e) {
         if (!arg::count(s, a, 1, 1, e)) return false;
         // Zero means the system clock here. A typed date cannot be mistaken for it, because a
         // stamp of 0 is refused below.
         if (!a[0].quoted && a[0].text == "clock") return s.integer = 0, true;
         s.integer = a[0].quoted ? 0 : parseDayStamp(a[0].text);
         if (s.integer != 0) return true;
         e = "needs a date YYYY-MM-DD (1970 or later) or clock, got " + quoteText(a[0].text);
         return false;
     },
     [](Runner&, const Step& s) { DailyMode::pinToday(static_cast<DayStamp>(s.integer)); }, false},
};

const Command kDevice[] = {
    {"screen", "W H",
     "the screen size in pixels the platform reports from the next frame on, with the whole of it as the "
     "safe area (a safearea after it sets one with cut-outs)",
     [](Step& s, const Args& a, std::string& e) {
         if (!arg::count(s, a, 2, 2, e)) return false;
         int64_t w = 0, h = 0;
         // Both sizes must be at least 1, so a screen without area cannot be set, and whole
         // numbers up to 100000 pass through double and float unchanged.
         if (!arg::integer(a[0], 1, 100000, w, e, "a width in pixels") ||
             !arg::integer(a[1], 1, 100000, h, e, "a height in pixels"))
             return false;
         s.numbers = {static_cast<double>(w), static_cast<double>(h)};
         return true;
     },
     [](Runner& r, const Step& s) {
         // A platform reports its safe area inside its screen: a new screen without cut-outs is safe
         // all over. Keeping the old screen's rectangle would fit the panels beyond the new edges.
         r.engine.screen.width = static_cast<int>(s.numbers[0]);
         r.engine.screen.height = static_cast<int>(s.numbers[1]);
         r.engine.screen.safeArea =
             Rect{0, 0, static_cast<float>(s.numbers[0]), static_cast<float>(s.numbers[1])};
     },
     false},
    {"safearea", "X Y W H", "the safe area in pixels (origin lower-left) from the next frame on",
     [](Step& s, const Args& a, std::string& e) {
         if (!arg::count(s, a, 4, 4, e)) return false;
         // All four slots are made first because each parse call writes straight into its own.
         s.numbers.assign(4, 0.0);
         // X and Y may be negative, while the width and height may not. The rectangle is not
         // compared with the screen size.
         return arg::real(a[0], s.numbers[0], e, "a pixel position") &&
                arg::real(a[1], s.numbers[1], e, "a pixel position") &&
                arg::realAtLeast(a[2], 0, s.numbers[2], e, "a width (0 or more)") &&
                arg::realAtLeast(a[3], 0, s.numbers[3], e, "a height (0 or more)");
     },
     [](Runner& r, const Step& s) {
         r.engine.screen.safeArea = Rect{static_cast<float>(s.numbers[0]), static_cast<float>(s.numbers[1]),
                                         static_cast<float>(s.numbers[2]), static_cast<float>(s.numbers[3])};
     },
     false},
    {"ads ready", "PLACEMENT yes|no", "whether the simulated ad service has an ad of that placement ready",
     [](Step& s, const Args& a, std::string& e) {
         // The count comes first because a[1] is read later in the chain; the first failing check
         // ends it, so e keeps that check's message.
         return arg::count(s, a, 2, 2, e) && arg::name(a[0], s.name, e, "a placement") &&
                arg::yesNo(a[1], s.flag, e);
     },
     [](Runner& r, const Step& s) { r.engine.simulatedAds().setReady(s.name, s.flag); }, false},
    {"ads result", "PLACEMENT finished|skipped|failed|N", "the result the next ads of that placement report",
     [](Step& s, const Args& a, std::string& e) {
         return arg::count(s, a, 2, 2, e) && arg::name(a[0], s.name, e, "a placement") &&
                adResult(a[1], s.integer, e);
     },
     [](Runner& r, const Step& s) { r.engine.simulatedAds().setResult(s.name, static_cast<int>(s.integer)); },
     false},
    {"ads duration", "S", "how long a shown ad covers the screen (real seconds)", arg::seconds,
     [](Runner& r, const Step& s) { r.engine.simulatedAds().setDuration(s.numbers[0]); }, false},
    {"ads skip", "", "the viewer skips the ad on screen (it reports skipped)", arg::nothing,
     [](Runner& r, const Step&) { r.engine.simulatedAds().skip(); }, false},
    {"ads close", "", "the viewer closes the ad on screen (skipped before its end, else its result)",
     arg::nothing, [](Runner& r, const Step&) { r.engine.simulatedAds().close(); }, false},
};

}  // namespace

std::span<const Command> controlCommands() {
    return kControl;
}

std::span<const Command> deviceCommands() {
    return kDevice;
}

}  // namespace vel
