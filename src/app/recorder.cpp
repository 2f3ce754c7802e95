#include "app/recorder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/scenario.h"
#include "app/scenario_command.h"
#include "app/script_syntax.h"
#include "runtime/engine.h"
#include "services/device/settings.h"
#include "state/daily_road.h"

namespace vel {

namespace {

const char* phaseName(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began:
            return "began";
        case TouchPhase::Moved:
            return "moved";
        case TouchPhase::Stationary:
            return "stationary";
        case TouchPhase::Ended:
            return "ended";
        case TouchPhase::Canceled:
            return "cancelled";
    }
    return "began";
}

bool sameTouch(const Touch& a, const Touch& b) {
    return a.phase == b.phase && a.position == b.position;
}

}  // namespace

Recorder::~Recorder() {
    if (file_) std::fclose(file_);
}

std::string Recorder::exact(float v) {
    char buf[32];
    // Nine significant digits always read back as the same float; shorter forms first for readable files.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
        if (std::strtof(buf, nullptr) == v && static_cast<float>(std::strtod(buf, nullptr)) == v) break;
    }
    return buf;
}

bool Recorder::open(const std::filesystem::path& file, std::string& error) {
    path_ = file;
    file_ = std::fopen(file.c_str(), "w");
    if (!file_) {
        error = "velmora: cannot write the recording " + printablePath(file.native()) + ": " +
                std::strerror(errno);
        return false;
    }
    return true;
}

void Recorder::write(const std::string& s) {
    if (!file_ || s.empty()) return;
    if (std::fwrite(s.data(), 1, s.size(), file_) != s.size() && writeErrno_ == 0)
        writeErrno_ = errno ? errno : EIO;
}

void Recorder::flushFrames() {
    if (pendingFrames_ > 0) write("frames " + std::to_string(pendingFrames_) + "\n");
    pendingFrames_ = 0;
}

void Recorder::line(const std::string& s) {
    frameLines_ += s + "\n";
}

void Recorder::header(Engine& engine) {
    firstScene_ = engine.sceneName();
    const Rect& sa = engine.screen.safeArea;
    std::string h =
        "# VELMORA session recorded by the desktop player; replay with\n"
        "#   velmora --headless --script THIS_FILE\n";
    h += "seed " + std::to_string(seed_) + "\n";
    // The road DAILY ROAD drives in this session, so that the replay meets the same one on any day.
    h += "daily " + formatDayStamp(DailyMode::date()) + "\n";
    if (!DailyMode::active()) h += "daily off\n";
    h += "screen " + std::to_string(engine.screen.width) + " " + std::to_string(engine.screen.height) + "\n";
    h +=
        "safearea " + exact(sa.x) + " " + exact(sa.y) + " " + exact(sa.width) + " " + exact(sa.height) + "\n";
    h += "ads duration " + exact(static_cast<float>(engine.simulatedAds().duration())) + "\n";
    h += "# the save as it was when the session started\n";
    known_.clear();
    for (const auto& [k, v] : engine.store.entries()) {
        h += "store " + scriptWord(k) + " " + std::to_string(v) + "\n";
        known_.emplace(k, v);
    }
    engine.store.logChanges(true);
    h += "dt " + exact(dt_) + "\n";
    write(h);
}

void Recorder::storeChanges(Engine& engine, bool emit) {
    // Only the keys written since the last look (the store's change log), never every key: a save of
    // a million keys costs nothing a frame. Each is written when the replay holds another value, in key
    // order.
    changedKeys_.clear();
    engine.store.takeChangedKeys(changedKeys_);
    std::sort(changedKeys_.begin(), changedKeys_.end());
    changedKeys_.erase(std::unique(changedKeys_.begin(), changedKeys_.end()), changedKeys_.end());
    for (const std::string& k : changedKeys_) {
        const int32_t v = engine.store.getInt(k);
        const auto [it, added] = known_.try_emplace(k, v);
        if (!added && it->second == v) continue;
        it->second = v;
        if (emit) line("store " + scriptWord(k) + " " + std::to_string(v));
    }
}

void Recorder::command(const Engine& engine, const std::string& line) {
    if (!file_) return;
    commands_.push_back(line);
    commandLoad_ = commandLoad_ || engine.loadPending();
}

void Recorder::scriptStep(const Engine& engine, const Step& step) {
    // What the recording follows by itself, and what changes nothing.
    static constexpr std::string_view kFollowed[] = {"frames", "seconds", "dt",    "store", "load",
                                                     "tilt",   "key",     "touch", "back",  "echo"};
    const std::string_view name = commandName(step);
    if (step.command->expectation || name.starts_with("dump") ||
        std::find(std::begin(kFollowed), std::end(kFollowed), name) != std::end(kFollowed))
        return;
    std::string text(name);
    for (const Token& t : step.args) appendAll(text, {" ", t.quoted ? quoteText(t.text) : t.text});
    command(engine, text);
}

void Recorder::frame(Engine& engine, float dt) {
    if (!file_) return;
    frameLines_.clear();
    const bool viewer = !viewerAd_.empty();
    // Between frames the viewer may Skip or Close an ad, someone (the autopilot) may press a button, and
    // a script changes the store or loads a scene. The viewer's and the commands are replayed first;
    // every value that then differs is written after them, so the replay holds the live values whichever
    // changed them. A load the commands asked for is theirs; any other is a script's.
    if (viewer) line(viewerAd_);
    viewerAd_.clear();
    for (const std::string& c : commands_) line(c);
    const bool commandLoad = commandLoad_;
    commands_.clear();
    commandLoad_ = false;
    if (first_) {
        header(engine);
        loadsSeen_ = engine.sceneLoads();
    } else {
        storeChanges(engine, true);
        outsideLoad_ = !viewer && !commandLoad && engine.loadPending();
    }
    if (dt != dt_) {
        line("dt " + exact(dt));
        dt_ = dt;
    }
    const Input& in = engine.input;
    if (const float tilt = in.acceleration().x; tilt != tilt_) {
        line("tilt " + exact(tilt));
        tilt_ = tilt;
    }
    Touch touches[Input::kMaxTouches];
    const int count = in.touchCount();
    for (int i = 0; i < count; ++i) touches[i] = in.getTouch(i);
    // The replay holds each finger's touch: after began or moved it stays down as stationary where it
    // is, after ended or cancelled it is gone. Only what differs from that is written.
    std::array<bool, Input::kMaxTouches> seen{};
    for (int n = 0; n < count; ++n) {
        const Touch& t = touches[n];
        if (t.fingerId < 0 || t.fingerId >= Input::kMaxTouches) continue;
        const auto f = static_cast<size_t>(t.fingerId);
        seen[f] = true;
        const std::string finger = f == 0 ? "" : std::to_string(f) + " ";
        if (!held_[f] || !sameTouch(t, touch_[f]))
            line("touch " + finger + phaseName(t.phase) + " " + exact(t.position.x) + " " +
                 exact(t.position.y));
        touch_[f] = t;
        touch_[f].phase = TouchPhase::Stationary;
        held_[f] = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
    }
    for (size_t f = 0; f < held_.size(); ++f) {
        if (!held_[f] || seen[f]) continue;
        line(f == 0 ? std::string("touch none") : "touch " + std::to_string(f) + " none");
        held_[f] = false;
    }
    if (in.backDown()) line("back down");
    if (in.backUp()) line("back up");
}

void Recorder::afterFrame(Engine& engine) {
    if (!file_) return;
    if (first_) {
        write(frameLines_);
        write(firstScene_.empty() ? "frames 1\n" : "load " + firstScene_ + "\n");
        first_ = false;
    } else if (outsideLoad_ && engine.sceneLoads() != loadsSeen_) {
        // A scripted load: its command runs this frame and the next one.
        flushFrames();
        write(frameLines_);
        write("load " + engine.sceneName() + "\n");
        swallow_ = true;
    } else if (swallow_) {
        flushFrames();
        write(frameLines_);
        swallow_ = false;
    } else if (frameLines_.empty()) {
        ++pendingFrames_;
    } else {
        flushFrames();
        write(frameLines_);
        pendingFrames_ = 1;
    }
    frameLines_.clear();
    outsideLoad_ = false;
    loadsSeen_ = engine.sceneLoads();
    storeChanges(engine, false);
}

void Recorder::adEndedByViewer(bool closed) {
    if (!file_) return;
    viewerAd_ = closed ? "ads close" : "ads skip";
}

bool Recorder::finish(Engine& engine, std::string& error) {
    if (!file_) return true;
    flushFrames();
    // What happened after the last frame (a script's last store commands, the viewer's last Skip).
    frameLines_.clear();
    if (!first_) {
        if (!viewerAd_.empty()) line(viewerAd_);
        for (const std::string& c : commands_) line(c);
        storeChanges(engine, true);
        write(frameLines_);
    }
    engine.store.logChanges(false);
    std::string tail = "# where the session ended\nexpect scene " + engine.sceneName() + "\n";
    for (const auto& [k, v] : engine.store.entries())
        tail += "expect store " + scriptWord(k) + " " + std::to_string(v) + "\n";
    write(tail);
    if (std::fflush(file_) != 0 && writeErrno_ == 0) writeErrno_ = errno ? errno : EIO;
    if (std::fclose(file_) != 0 && writeErrno_ == 0) writeErrno_ = errno ? errno : EIO;
    file_ = nullptr;
    if (writeErrno_ == 0) return true;
    error = "velmora: cannot write the recording " + printablePath(path_.native()) + ": " +
            std::strerror(writeErrno_);
    return false;
}

}  // namespace vel
