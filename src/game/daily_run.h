// A run on the daily road, beside the run's own controller: records where the player car goes, drives
// the ghost of the day's best run beside it, keeps the day's best when the run ends, and offers the share
// line on the game-over panel. It exists only in daily runs, and nothing of the run depends on it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/component.h"
#include "engine/entity.h"
#include "engine/reflect.h"
#include "game/run_proof_track.h"
#include "services/device/screen.h"
#include "services/scene/render.h"
#include "services/scene/ui.h"
#include "state/ghost_track.h"

namespace vel {

class DailyRun : public Behaviour {
    VEL_COMPONENT(DailyRun)
  public:
    // The translucent car that drives the day's best run; no collider, hidden while there is none.
    Handle<Entity> ghostCar;
    // What tells the ghost from traffic: a glowing dashed ring around it and a BEST tag ahead of it.
    Handle<Entity> ghostRing;
    Handle<Entity> ghostTag;
    // The daily lines under the game-over panel, shown once the run has ended.
    Handle<Entity> DailyCard;
    Handle<Text> DailyBestText;
    Handle<Text> ShareLineText;
    Handle<Text> ShareConfirmText;
    // Seconds a share's confirmation stays up.
    float confirmTime = 2.5f;

    void Start() override;
    void Update() override;

    // Public action (the share button): hands the share line to the platform.
    void Share();

    void describe(Describer& d) override;

    // The ghost shown in this run (the day's best before it), and the track this run is recording.
    const GhostTrack& ghost() const { return ghost_; }
    const GhostTrack& track() const { return track_; }
    // What the run read tick by tick; its code once the run has ended (empty when it cannot be proven).
    const RunProofTrack& proof() const { return proof_; }
    // The run has ended (the crash): its score is final.
    bool finished() const { return finished_; }

  private:
    void Record();
    void MoveGhost();
    void Finish();
    void ShowConfirm();

    DayStamp day_ = 0;
    double runTime_ = 0;     // scaled seconds since the run began
    double nextSample_ = 0;  // run time of the next sample
    bool finished_ = false;
    GhostTrack ghost_, track_;
    RunProofTrack proof_;
    float confirmLeft_ = 0;
    Handle<Entity> player_;
    ShareOutcome shownOutcome_ = ShareOutcome::kNone;
};

// The share line of a daily run: "VELMORA DAILY 2026-12-26 · 147".
std::string dailyShareLine(DayStamp day, int32_t score);
// Reads the ghost of `day` from the save folder (or from memory when the store has no folder). A damaged
// file is one line in the log and no ghost.
GhostTrack loadDailyGhost(DayStamp day);
// Keeps `track` as the ghost of its day: in the save folder (atomically), or in memory without one.
void saveDailyGhost(const GhostTrack& track);

}  // namespace vel
