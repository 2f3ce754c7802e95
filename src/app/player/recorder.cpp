#include "app/player/recorder.h"

#include <cmath>
#include <cstdlib>

#include "platform/engine.h"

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
    file_ = std::fopen(file.c_str(), "w");
    if (!file_) {
        error = "velmora: cannot write the recording " + file.string();
        return false;
    }
    return true;
}

void Recorder::write(const std::string& s) {
    if (adOpen_) {
        adBuffer_ += s;
    } else if (file_) {
        std::fputs(s.c_str(), file_);
    }
}

void Recorder::flushFrames() {
    if (pendingFrames_ > 0) write("frames " + std::to_string(pendingFrames_) + "\n");
    pendingFrames_ = 0;
}

void Recorder::closeAd() {
    flushFrames();  // into the held lines
    adOpen_ = false;
    if (file_) std::fputs(adBuffer_.c_str(), file_);
    adBuffer_.clear();
}

void Recorder::line(const std::string& s) {
    frameLines_ += s + "\n";
}

void Recorder::header(Engine& engine) {
    firstScene_ = engine.sceneName();
    adDuration_ = static_cast<float>(engine.simulatedAds().duration());
    std::fprintf(file_, "# VELMORA session recorded by the desktop player; replay with\n");
    std::fprintf(file_, "#   velmora --headless --script THIS_FILE\n");
    std::fprintf(file_, "seed %llu\n", static_cast<unsigned long long>(seed_));
    std::fprintf(file_, "screen %d %d\n", engine.screen.width, engine.screen.height);
    const Rect& sa = engine.screen.safeArea;
    std::fprintf(file_, "safearea %s %s %s %s\n", exact(sa.x).c_str(), exact(sa.y).c_str(),
                 exact(sa.width).c_str(), exact(sa.height).c_str());
    std::fprintf(file_, "ads duration %s\n", exact(adDuration_).c_str());
    std::fprintf(file_, "# the save as it was when the session started\n");
    for (const auto& [k, v] : engine.store.entries()) std::fprintf(file_, "store %s %d\n", k.c_str(), v);
    std::fprintf(file_, "dt %s\n", exact(dt_).c_str());
}

void Recorder::storeChanges(Engine& engine, bool emit) {
    const auto& entries = engine.store.entries();
    bool sameKeys = entries.size() == store_.size();
    size_t i = 0;
    for (auto it = entries.begin(); sameKeys && it != entries.end(); ++it, ++i)
        sameKeys = it->first == store_[i].first;
    if (!sameKeys) {
        // A key appeared (keys are never removed): every key not known before, or changed, is new.
        std::vector<std::pair<std::string, int32_t>> next(entries.begin(), entries.end());
        if (emit) {
            size_t j = 0;
            for (const auto& [k, v] : next) {
                while (j < store_.size() && store_[j].first < k) ++j;
                if (j >= store_.size() || store_[j].first != k || store_[j].second != v)
                    line("store " + k + " " + std::to_string(v));
            }
        }
        store_ = std::move(next);
        return;
    }
    i = 0;
    for (auto it = entries.begin(); it != entries.end(); ++it, ++i) {
        if (store_[i].second == it->second) continue;
        if (emit) line("store " + it->first + " " + std::to_string(it->second));
        store_[i].second = it->second;
    }
}

void Recorder::frame(Engine& engine, float dt, Vec3 tilt, const Touch* touch, bool backDown, bool backUp) {
    if (!file_) return;
    frameLines_.clear();
    if (first_) {
        header(engine);
        storeChanges(engine, false);
        loadsSeen_ = engine.sceneLoads();
    } else {
        // Between frames only a script changes the store or loads a scene, or the viewer's ad skip (whose
        // effects the replayed ad brings about by itself).
        storeChanges(engine, !skipPending_);
        outsideLoad_ = !skipPending_ && engine.loadPending();
    }
    if (restorePending_) {
        // The frame after a skipped ad ended: later ads run as configured again.
        restorePending_ = false;
        line("ads duration " + exact(adDuration_));
        line("ads result " + adPlacement_ + " finished");
    }
    if (skipPending_) {
        // The viewer ended the ad just before this frame: in the replay it lasts until the middle of it,
        // so the service ends it at the start of this frame, where the viewer did.
        skipPending_ = false;
        const double length = adElapsed_ + 0.5 * static_cast<double>(dt);
        adBuffer_.insert(0, "ads duration " + exact(static_cast<float>(length)) + "\nads result " +
                                adPlacement_ + " skipped\n");
        closeAd();
        restorePending_ = true;
    }
    if (dt != dt_) {
        line("dt " + exact(dt));
        dt_ = dt;
    }
    lastDt_ = dt;
    if (!(tilt == tilt_)) {
        line("tilt " + exact(tilt.x) + " " + exact(tilt.y) + " " + exact(tilt.z));
        tilt_ = tilt;
    }
    // The replay holds a touch: after began or moved it stays down as stationary where it is, after ended
    // or cancelled it is gone. Only what differs from that is written.
    if (touch) {
        if (!hadTouch_ || !sameTouch(*touch, touch_))
            line(std::string("touch ") + phaseName(touch->phase) + " " + exact(touch->position.x) + " " +
                 exact(touch->position.y));
        touch_ = *touch;
        touch_.phase = TouchPhase::Stationary;
        hadTouch_ = touch->phase != TouchPhase::Ended && touch->phase != TouchPhase::Canceled;
    } else if (hadTouch_) {
        line("touch none");
        hadTouch_ = false;
    }
    if (backDown) line("back down");
    if (backUp) line("back up");
}

void Recorder::afterFrame(Engine& engine) {
    if (!file_) return;
    const bool showing = engine.ads() == &engine.simulatedAds() && engine.ads()->isShowing();
    if (showing && !adOpen_) {
        // An ad started in this frame: hold it and what follows until we know how it ended.
        flushFrames();
        adOpen_ = true;
        adBuffer_.clear();
        adPlacement_ = engine.simulatedAds().showingPlacement();
        adElapsed_ = 0;
        adFrames_ = 0;
    } else if (adOpen_) {
        // The service counts down from the second frame after the one that showed the ad.
        if (++adFrames_ >= 2) adElapsed_ += static_cast<double>(lastDt_);
    }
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
    // An ad that ran to its end by itself needs nothing more.
    if (adOpen_ && !showing && !skipPending_) closeAd();
}

void Recorder::adEndedByViewer(const std::string& placement) {
    if (!file_ || !adOpen_) return;
    adPlacement_ = placement;
    skipPending_ = true;
}

void Recorder::finish(Engine& engine) {
    if (!file_) return;
    if (adOpen_) closeAd();
    flushFrames();
    std::fprintf(file_, "# where the session ended\n");
    std::fprintf(file_, "expect scene %s\n", engine.sceneName().c_str());
    for (const auto& [k, v] : engine.store.entries())
        std::fprintf(file_, "expect store %s %d\n", k.c_str(), v);
    std::fclose(file_);
    file_ = nullptr;
}

}  // namespace vel
