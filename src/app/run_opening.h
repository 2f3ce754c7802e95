// A run's code opened from outside (a link the page was opened with, a paste, --open): replayed a slice at
// a time before the game's own session opens (one engine runs at a time), then shown by the menu and, when
// verified, kept on the day's board of the save folder.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "app/run_verify.h"
#include "state/daily_board.h"

namespace vel {

class RunOpening {
  public:
    // `text`: a code, a link or a share line holding one.
    explicit RunOpening(const std::string& text);
    // Replays for about `seconds` of the clock; true while work is left.
    bool work(double seconds);
    // How far the replay is, 0 to 100.
    int percent() const;
    // What was found, once work() returned false.
    const OpenedRun& result() const { return result_; }

  private:
    void settle();
    ProofReplay replay_;
    OpenedRun result_;
    bool replaying_ = false;
};

// The session has opened: `run` is the run the menu shows, and a verified one joins the board of the save
// folder (one line in the log when the board cannot be written).
void acceptOpenedRun(const OpenedRun& run);

}  // namespace vel
