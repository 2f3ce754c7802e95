/*
 * Replays a run's recorded inputs through a real game session and compares the outcome with what
 * the code claims. ProofReplay holds that session: begin() checks the proof and sets the game up,
 * advance() feeds ticks until the first difference or the last tick, and end() tears everything
 * down. verifyProof() drives a replay to its verdict, and runVerify() turns the verdict into
 * output and an exit code, opening a second session for the board only after the first has closed.
 * drivenDailyCode() works the other way round and produces a code by driving a day.
 */
#include "app/run_verify.h"

#include <filesystem>
#include <iostream>
#include <system_error>

#include "app/autopilot.h"
#include "app/scenario.h"
#include "app/session.h"
#include "game/daily_run.h"
#include "services/device/settings.h"
#include "services/store/store_files.h"
#include "state/daily_board.h"
#include "state/daily_road.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {

namespace {

// Sets the engine's inputs for one tick and must run before the frame that consumes them.
// touchCount may be at most kProofTouches, the size of the local array.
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
        // The last block is usually short, which makes read() fail although bytes arrived, so
        // gcount() decides as well. With 5000 bytes the first read gives 4096, the second fails
        // with 904 that are still appended, and the third gives 0 and ends the loop.
        while (std::cin.read(buf, sizeof buf) || std::cin.gcount() > 0) {
            text.append(buf, static_cast<size_t>(std::cin.gcount()));
            // Bounds the memory an endless input can take: the text passes the limit by at most
            // one buffer.
            if (text.size() > kMaxProofText + 4096) break;
        }
        return true;
    }
    // A file when one of that name exists; anything else is the code itself (a code is no file name).
    std::error_code ec;
    const std::filesystem::path path(what);
    // symlink_status() looks at the link itself, so even a dangling link counts as a file and is
    // then refused by readFile() instead of being read as a code. An error other than "not found"
    // also makes exists() false, and the argument is taken as text.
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

ProofReplay::ProofReplay() = default;

ProofReplay::~ProofReplay() {
    end();
}

// Does nothing without a session, so begin(), advance() and the destructor can all call it. run_
// points into the session's scene and must be cleared along with it.
void ProofReplay::end() {
    if (!session_) return;
    DailyMode::reset();
    session_->finish(kExitOk, std::cerr);
    session_.reset();
    run_ = nullptr;
}

bool ProofReplay::begin(const RunProof& proof) {
    end();
    proof_ = proof;
    done_ = 0;
    // A fresh verdict is kUnusable, so the refusals below only have to fill in the line.
    verdict_ = {};
    ghost_ = {};
    if (proof.roadVersion != kDailyRoadVersion) {
        verdict_.line = "the run was driven on road version " + std::to_string(proof.roadVersion) +
                        ", and this build drives version " + std::to_string(kDailyRoadVersion) +
                        ": it cannot replay it";
        return false;
    }
    // The day must survive a round trip through its text form; one that comes back as another day
    // is refused.
    if (formatDayStamp(proof.day).empty() || parseDayStamp(formatDayStamp(proof.day)) != proof.day) {
        verdict_.line = "the run's code names no real date";
        return false;
    }
    // Refusing an empty tick list also keeps total - 1 in advance() from wrapping below zero.
    if (proof.ticks.empty() || proof.screenWidth < 1 || proof.screenHeight < 1 ||
        proof.screenWidth > 100000 || proof.screenHeight > 100000 || proof.controlPreset > 2) {
        verdict_.line = "the run's code holds no run this game can drive";
        return false;
    }
    session_ = std::make_unique<Session>();
    SessionOptions so;
    so.quietLog = true;
    std::string error;
    if (!session_->open(so, error)) {
        // Daily mode has not been touched yet, so the session is simply dropped, without end().
        session_.reset();
        verdict_.line = error;
        return false;
    }
    Engine& e = session_->engine();
    // The preferences, screen, date and daily mode are all set before loadScene(), so the scene
    // starts under the run's own conditions.
    prefSet(keys::controlpreset, proof.controlPreset);
    prefSet(keys::playercarpref, proof.car);
    e.screen.width = static_cast<int>(proof.screenWidth);
    e.screen.height = static_cast<int>(proof.screenHeight);
    e.screen.safeArea = {proof.safeArea[0], proof.safeArea[1], proof.safeArea[2], proof.safeArea[3]};
    DailyMode::pinDate(proof.day);
    DailyMode::setActive(true);
    e.loadScene("game");
    run_ = e.findComponent<DailyRun>(true);
    if (!run_) {
        verdict_.line = "this build has no daily road to replay the run on";
        end();
        return false;
    }
    return true;
}

bool ProofReplay::advance(size_t ticks) {
    if (!session_) return false;
    Engine& e = session_->engine();
    const size_t total = proof_.ticks.size();
    bool departed = false;
    for (size_t n = 0; n < ticks && done_ < total; ++n) {
        const size_t i = done_;
        // Checked before the tick is fed, because the crash has to fall on the last tick. If a
        // code has 500 ticks and the car crashes on tick 300, the loop stops at i = 301 and names
        // tick 300.
        if (run_->finished()) {
            verdict_ = departs(
                i, "the car crashes at tick " + std::to_string(i - 1) + ", before the code's last tick");
            departed = true;
            break;
        }
        feed(e, proof_.ticks[i]);
        e.frame(kProofTick);
        ++done_;
        // The replayed run records a proof of its own while it is driven. Its newest checksum is
        // compared with the code's checksum at the same index, on the ticks that complete an
        // interval; the size test keeps that index in range.
        const auto& mine = run_->proof().proof().checksums;
        if (!mine.empty() && mine.size() <= proof_.checksums.size() && (i + 1) % kProofChecksumEvery == 0 &&
            mine.back() != proof_.checksums[mine.size() - 1]) {
            verdict_ = departs(i, "the game's state is not the one the code holds");
            departed = true;
            break;
        }
    }
    // The slice is used up but ticks remain, so the session stays open for the next call.
    if (!departed && done_ < total) return true;
    if (!departed) {
        if (!run_->finished()) {
            verdict_ = departs(total - 1, "the car has not crashed by the code's last tick");
        } else if (run_->track().score != proof_.score) {
            verdict_ = departs(total - 1, "the run scores " + std::to_string(run_->track().score) + ", not " +
                                              std::to_string(proof_.score));
        } else {
            verdict_.kind = Verdict::Kind::kVerified;
            verdict_.line = "verified: " + dailyShareLine(proof_.day, proof_.score) + " (" +
                            std::to_string(total) + " ticks)";
            // Copied before end(), which destroys the run that owns the track.
            ghost_ = run_->track();
        }
    }
    end();
    return false;
}

// A proof refused by begin() returns without a call to `progress`. Otherwise it is called after
// each slice and once more at the end, where done() is below total() if the replay departed early.
Verdict verifyProof(const RunProof& proof, const std::function<void(size_t, size_t)>& progress) {
    ProofReplay replay;
    if (!replay.begin(proof)) return replay.verdict();
    while (replay.advance(600))
        if (progress) progress(replay.done(), replay.total());
    if (progress) progress(replay.done(), replay.total());
    return replay.verdict();
}

namespace {

// Keeps a verified run on the board of `folder`, through a session of its own (which takes the folder's
// lock, as any game does): one line says what became of it.
void joinFolderBoard(const RunProof& proof, const std::filesystem::path& folder, std::ostream& out) {
    Session session;
    SessionOptions so;
    so.dataDir = folder;
    so.quietLog = true;
    std::string error;
    const std::string where = printablePath(folder.string());
    if (!session.open(so, error)) {
        out << "not kept on the board of " << where << ": " << error << "\n";
        return;
    }
    // The code is written anew from the proof, so a link or share line around the original text
    // does not reach the board.
    const BoardEntry entry{proof.day, proof.score, static_cast<uint32_t>(proof.ticks.size()),
                           proofText(proof)};
    switch (joinBoard(entry, error)) {
        case DailyBoard::Join::kJoined:
            // joinBoard() can report kJoined together with an error. The store is saved only when
            // there was none, and a failure of either step ends in the same "not kept" line.
            if (error.empty()) session.engine().store.save(error);
            if (!error.empty())
                out << "not kept on the board of " << where << ": " << error << "\n";
            else
                out << "kept on the board of " << formatDayStamp(proof.day) << " in " << where << "\n";
            break;
        case DailyBoard::Join::kAlreadyThere:
            out << "already on the board of " << formatDayStamp(proof.day) << " in " << where << "\n";
            break;
        case DailyBoard::Join::kOutranked:
            out << "not kept on the board of " << where << ": its day holds " << kBoardPerDay
                << " better runs\n";
            break;
        case DailyBoard::Join::kTooOld:
            out << "not kept on the board of " << where << ": the board keeps the last " << kBoardDays
                << " days\n";
            break;
        case DailyBoard::Join::kUnfit:
            out << "not kept on the board of " << where << ": its code is longer than a board keeps\n";
            break;
    }
    session.finish(kExitOk, std::cerr);
}

}  // namespace

// Returns an empty string when the session does not open, the scene has no daily run, or the car
// has not finished within 60 * 600 = 36000 frames.
std::string drivenDailyCode(DayStamp day, double steerSeconds) {
    Session session;
    SessionOptions so;
    so.quietLog = true;
    std::string error;
    if (!session.open(so, error)) return {};
    Engine& e = session.engine();
    e.screen.width = 540;
    e.screen.height = 960;
    e.screen.safeArea = {0, 0, 540, 960};
    DailyMode::pinDate(day);
    DailyMode::setActive(true);
    e.loadScene("game");
    DailyRun* run = e.findComponent<DailyRun>(true);
    AutopilotDriver driver(0);
    // Counted in frames at 60 a second: 2.5 seconds means the autopilot drives frames 0 to 149.
    const int steer = static_cast<int>(steerSeconds * 60);
    for (int i = 0; run && i < 60 * 600 && !run->finished(); ++i) {
        // Once the steering time is over the device is held level, with no sideways tilt, until
        // the run finishes.
        if (i < steer)
            driver.drive(e, kProofTick);
        else
            e.input.setAcceleration({0, 0, -1});
        e.frame(kProofTick);
    }
    // Read while the session is open, since `run` belongs to its scene.
    std::string code = run && run->finished() ? run->proof().code() : std::string();
    DailyMode::reset();
    session.finish(kExitOk, std::cerr);
    return code;
}

int runVerify(const std::string& what, std::ostream& out, std::ostream& err,
              const std::filesystem::path& boardFolder) {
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
            // The board's outcome only adds a line: the exit code stays kExitOk even when the run
            // could not be kept.
            if (!boardFolder.empty()) joinFolderBoard(proof, boardFolder, out);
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
