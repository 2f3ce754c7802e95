// What the run was worth, on the game-over panel: the Totality points it added and how far the next
// locked car is (or that it unlocked one). It only watches the lifetime statistics and writes its own
// two lines; nothing of the game reads it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/component.h"
#include "services/scene/ui.h"

namespace vel {

class RunWorth : public Behaviour {
    VEL_COMPONENT(RunWorth)
  public:
    Handle<Entity> panel;      // the game-over panel: the lines are written while it shows
    Handle<Text> pointsText;   // "+340 TOTALITY POINTS"
    Handle<Text> nextCarText;  // "1,240 TO THE NEXT CAR", or the car just unlocked
    // Beside the points: running dots while the points still move (wrecks behind the panel go on
    // counting), gone once they have held still for `settleSeconds`.
    Handle<Text> countingText;
    float settleSeconds = 1.5f;

    void Update() override;
    void describe(Describer& d) override;

    // The two lines for a run that took the Totality from `before` to `after`.
    static std::string pointsLine(int32_t before, int32_t after);
    static std::string nextCarLine(int32_t before, int32_t after);
    // A whole number with its thousands grouped: 1240 -> "1,240".
    static std::string grouped(int64_t n);

  private:
    bool started_ = false;
    int32_t before_ = 0;  // the Totality when the run began
    bool written_ = false;
    int32_t shown_ = 0;  // the Totality the lines were last written for
    float still_ = 0;    // real seconds the Totality has not moved while the panel shows
};

}  // namespace vel
