// Verifying a run's code: its inputs replayed headless on its road, tick by tick, must give the run it
// claims (the state's checksums along the way, the crash on its last tick, its score).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "state/ghost_track.h"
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

class Session;
class DailyRun;

// A replay done a slice at a time (the page's start runs it in tasks of its own). It holds a session of
// its own from begin() to the end of the last slice: no other engine may run meanwhile.
class ProofReplay {
  public:
    ProofReplay();
    ~ProofReplay();
    ProofReplay(const ProofReplay&) = delete;
    ProofReplay& operator=(const ProofReplay&) = delete;
    // Opens the replay's session on the proof's road; false (the verdict says why) when it cannot be
    // replayed at all.
    bool begin(const RunProof& proof);
    // Replays up to `ticks` more ticks; true while the replay goes on, false once the verdict is in (and
    // the session closed).
    bool advance(size_t ticks);
    size_t done() const { return done_; }
    size_t total() const { return proof_.ticks.size(); }
    const Verdict& verdict() const { return verdict_; }
    // The replayed run's own ghost track (the day's ghost a race drives), once verified.
    const GhostTrack& ghost() const { return ghost_; }

  private:
    void end();
    RunProof proof_;
    std::unique_ptr<Session> session_;
    DailyRun* run_ = nullptr;
    size_t done_ = 0;
    Verdict verdict_;
    GhostTrack ghost_;
};

// Replays `proof` in a session of its own (a fresh temporary save folder; no engine may be running).
// `progress` hears the ticks done so far now and then.
Verdict verifyProof(const RunProof& proof,
                    const std::function<void(size_t done, size_t total)>& progress = {});

// `velmora --verify CODE|FILE|-`: a code, a link or share line holding one, a file holding one, or standard
// input; prints the verdict's line. Exit 0 verified, 1 departs, 2 damaged or from a road this build cannot
// replay. A verified run joins the day's board of the save folder `boardFolder` (none when empty) when the
// folder's lock can be taken; a second line says whether it did.
int runVerify(const std::string& what, std::ostream& out, std::ostream& err,
              const std::filesystem::path& boardFolder = {});

}  // namespace vel
