/*
 * Decodes a run's code on construction, replays it in slices through work() and settles the
 * verdict into one result, which acceptOpenedRun() later publishes and offers to the board.
 */
#include "app/run_opening.h"

#include "engine/engine.h"

namespace vel {

RunOpening::RunOpening(const std::string& text) {
    result_.present = true;
    result_.code.clear();
    RunProof proof;
    std::string why;
    if (readProofText(text, proof, why) != ProofRefusal::kNone) {
        result_.line = why;
        return;
    }
    result_.day = proof.day;
    result_.score = proof.score;
    result_.ticks = static_cast<uint32_t>(proof.ticks.size());
    result_.code = proofText(proof);
    replaying_ = replay_.begin(proof);
    // A refused begin() has already put its reason in the verdict, so it is settled at once and
    // work() has nothing to do.
    if (!replaying_) settle();
}

bool RunOpening::work(double seconds) {
    if (!replaying_) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The clock is read between slices of 120 ticks, so a call may overrun by part of a slice;
    // with zero seconds it replays nothing.
    while (replaying_ && std::chrono::steady_clock::now() < until) {
        if (!replay_.advance(120)) {
            replaying_ = false;
            settle();
        }
    }
    return replaying_;
}

int RunOpening::percent() const {
    if (!replaying_) return 100;
    const size_t total = replay_.total();
    // Multiplied before dividing, or the whole-number result would stay 0 until the end: 50 of 200
    // ticks gives 5000 / 200 = 25.
    return total == 0 ? 100 : static_cast<int>(replay_.done() * 100 / total);
}

void RunOpening::settle() {
    const Verdict& v = replay_.verdict();
    result_.verified = v.kind == Verdict::Kind::kVerified;
    result_.line = v.line;
    if (result_.verified) result_.ghost = replay_.ghost();
}

void acceptOpenedRun(const OpenedRun& run) {
    openedRun() = run;
    if (!run.verified) return;
    std::string error;
    const BoardEntry entry{run.day, run.score, run.ticks, run.code};
    if (joinBoard(entry, error) == DailyBoard::Join::kJoined && !error.empty()) engine().log.line(error);
}

}  // namespace vel
