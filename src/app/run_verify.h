// Verifying a run's code: its inputs replayed headless on its road, tick by tick, must give the run it
// claims (the state's checksums along the way, the crash on its last tick, its score).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "state/run_proof.h"

namespace vel {

struct Verdict {
    enum class Kind { kVerified, kDeparted, kUnusable };
    Kind kind = Kind::kUnusable;
    // One line: what was verified, where the run departs from its code and why, or why it cannot be
    // replayed.
    std::string line;
    size_t departedAt = 0;  // the tick where the replay departs (kDeparted)
};

// Replays `proof` in a session of its own (a fresh temporary save folder; no engine may be running).
// `progress` hears the ticks done so far now and then.
Verdict verifyProof(const RunProof& proof,
                    const std::function<void(size_t done, size_t total)>& progress = {});

// `velmora --verify CODE|FILE|-`: a code, a link or share line holding one, a file holding one, or standard
// input; prints the verdict's line. Exit 0 verified, 1 departs, 2 damaged or from a road this build cannot
// replay.
int runVerify(const std::string& what, std::ostream& out, std::ostream& err);

}  // namespace vel
