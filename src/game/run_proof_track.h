// What a daily run read tick by tick, kept as it goes, and its proof once it ends (state/run_proof.h).
#pragma once

#include <cstdint>
#include <string>

#include "state/run_proof.h"

namespace vel {

class Engine;

// The seconds of one tick: a run is proven only when every one of its frames was one tick.
inline constexpr float kProofTick = 1.0f / 60.0f;

class RunProofTrack {
  public:
    // The run begins on `day`'s road.
    void begin(DayStamp day);
    // The frame going on is one of the run's ticks: keeps what it read (and every kProofChecksumEvery
    // ticks the state's checksum).
    void tick(Engine& e);
    // The run ended with `score`: makes its code (none when a frame was not one tick or the run was
    // longer than a code holds).
    void finish(Engine& e, int32_t score);
    // The finished run's code as text; empty while the run goes on, or when it cannot be proven.
    const std::string& code() const { return code_; }
    // Ticks kept so far, and the checksums taken.
    size_t ticks() const { return proof_.ticks.size(); }
    const RunProof& proof() const { return proof_; }

  private:
    RunProof proof_;
    std::string code_;
    bool provable_ = true;
};

// The state's checksum a proof keeps every kProofChecksumEvery ticks: the run's score, the scores in the
// store, and where every tagged entity is, in the scene's order.
uint32_t runStateChecksum(Engine& e);

// The page a shared run's link opens (the setting share.page; the browser sets it to the page itself).
inline constexpr const char* kSharePageSetting = "share.page";
inline constexpr const char* kDefaultSharePage = "https://play.velmora.example/";
// The share line with the run's link: "VELMORA DAILY 2026-12-26 · 147 https://…#run=CODE".
std::string shareLineWithLink(Engine& e, const std::string& line, const std::string& code);

}  // namespace vel
