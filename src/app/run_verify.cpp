#include "app/run_verify.h"

#include <filesystem>
#include <iostream>
#include <system_error>

#include "app/scenario.h"
#include "app/session.h"
#include "game/daily_run.h"
#include "services/settings.h"
#include "services/store_files.h"
#include "state/daily_road.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {

namespace {

void feed(Engine& e, const ProofTick& t) {
    e.input.setAcceleration({t.tiltX, 0, 0});
    Touch touches[kProofTouches];
    for (int i = 0; i < t.touchCount; ++i) {
        const ProofTick::Finger& f = t.touches[static_cast<size_t>(i)];
        touches[i] = {f.id, {f.x, f.y}, static_cast<TouchPhase>(f.phase)};
    }
    e.input.setTouches(touches, t.touchCount);
    if (t.backDown) e.input.pressBack();
    if (t.backUp) e.input.releaseBack();
}

Verdict departs(size_t tick, const std::string& why) {
    Verdict v;
    v.kind = Verdict::Kind::kDeparted;
    v.departedAt = tick;
    v.line = "not verified: the replay departs from the run's code at tick " + std::to_string(tick) + " (" +
             why + ")";
    return v;
}

// Reads what --verify was given: standard input, a file, or the text itself.
bool readWhat(const std::string& what, std::string& text, std::string& why) {
    if (what == "-") {
        text.clear();
        char buf[4096];
        while (std::cin.read(buf, sizeof buf) || std::cin.gcount() > 0) {
            text.append(buf, static_cast<size_t>(std::cin.gcount()));
            if (text.size() > kMaxProofText + 4096) break;
        }
        return true;
    }
    // A file when one of that name exists; anything else is the code itself (a code is no file name).
    std::error_code ec;
    const std::filesystem::path path(what);
    if (what.size() < 4096 && std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        std::string reason;
        if (store_files::readFile(path, text, reason, kMaxProofText + 4096, store_files::Links::kRefuse) !=
            store_files::ReadResult::kOk) {
            why = "the file " + printablePath(what) + " cannot be read as a run's code (" + reason + ")";
            return false;
        }
        return true;
    }
    text = what;
    return true;
}

}  // namespace

Verdict verifyProof(const RunProof& proof, const std::function<void(size_t, size_t)>& progress) {
    Verdict v;
    if (proof.roadVersion != kDailyRoadVersion) {
        v.line = "the run was driven on road version " + std::to_string(proof.roadVersion) +
                 ", and this build drives version " + std::to_string(kDailyRoadVersion) +
                 ": it cannot replay it";
        return v;
    }
    if (formatDayStamp(proof.day).empty() || parseDayStamp(formatDayStamp(proof.day)) != proof.day) {
        v.line = "the run's code names no real date";
        return v;
    }
    if (proof.ticks.empty() || proof.screenWidth < 1 || proof.screenHeight < 1 ||
        proof.screenWidth > 100000 || proof.screenHeight > 100000 || proof.controlPreset > 2) {
        v.line = "the run's code holds no run this game can drive";
        return v;
    }
    Session session;
    SessionOptions so;
    so.quietLog = true;
    std::string error;
    if (!session.open(so, error)) {
        v.line = error;
        return v;
    }
    Engine& e = session.engine();
    prefSet(keys::controlpreset, proof.controlPreset);
    prefSet(keys::playercarpref, proof.car);
    e.screen.width = static_cast<int>(proof.screenWidth);
    e.screen.height = static_cast<int>(proof.screenHeight);
    e.screen.safeArea = {proof.safeArea[0], proof.safeArea[1], proof.safeArea[2], proof.safeArea[3]};
    DailyMode::pinDate(proof.day);
    DailyMode::setActive(true);
    e.loadScene("game");
    DailyRun* run = e.findComponent<DailyRun>(true);
    if (!run) {
        v.line = "this build has no daily road to replay the run on";
        session.finish(kExitOk, std::cerr);
        return v;
    }
    const size_t total = proof.ticks.size();
    for (size_t i = 0; i < total; ++i) {
        if (run->finished()) {
            v = departs(i,
                        "the car crashes at tick " + std::to_string(i - 1) + ", before the code's last tick");
            break;
        }
        feed(e, proof.ticks[i]);
        e.frame(kProofTick);
        const auto& mine = run->proof().proof().checksums;
        if (!mine.empty() && mine.size() <= proof.checksums.size() && (i + 1) % kProofChecksumEvery == 0 &&
            mine.back() != proof.checksums[mine.size() - 1]) {
            v = departs(i, "the game's state is not the one the code holds");
            break;
        }
        if (progress && (i % 600 == 0 || i + 1 == total)) progress(i + 1, total);
    }
    if (v.kind != Verdict::Kind::kDeparted) {
        if (!run->finished()) {
            v = departs(total - 1, "the car has not crashed by the code's last tick");
        } else if (run->track().score != proof.score) {
            v = departs(total - 1, "the run scores " + std::to_string(run->track().score) + ", not " +
                                       std::to_string(proof.score));
        } else {
            v.kind = Verdict::Kind::kVerified;
            v.line = "verified: " + dailyShareLine(proof.day, proof.score) + " (" + std::to_string(total) +
                     " ticks)";
        }
    }
    DailyMode::reset();
    session.finish(kExitOk, std::cerr);
    return v;
}

int runVerify(const std::string& what, std::ostream& out, std::ostream& err) {
    std::string text, why;
    if (!readWhat(what, text, why)) {
        err << "velmora: " << why << "\n";
        return kExitUnusable;
    }
    RunProof proof;
    if (readProofText(text, proof, why) != ProofRefusal::kNone) {
        err << "velmora: " << why << "\n";
        return kExitUnusable;
    }
    const Verdict v = verifyProof(proof);
    switch (v.kind) {
        case Verdict::Kind::kVerified:
            out << v.line << "\n";
            return kExitOk;
        case Verdict::Kind::kDeparted:
            out << v.line << "\n";
            return kExitFailed;
        case Verdict::Kind::kUnusable:
            break;
    }
    err << "velmora: " << v.line << "\n";
    return kExitUnusable;
}

}  // namespace vel
