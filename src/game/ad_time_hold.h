// Time stands still while an ad covers the screen: nothing the player cannot see may go on.
#pragma once

namespace vel {

class Engine;

// Sets the global time scale to 0 while the ad service shows an ad, and gives back the time scale
// that was in force when the ad came up once it has gone. Applied once per frame by the scene's
// controller (and once when the scene starts, for an ad that came up on the way in).
class AdTimeHold {
  public:
    void apply(Engine& eng);
    // Forgets a hold without restoring anything (a caller that sets the time scale itself).
    void drop() { holding_ = false; }
    bool holding() const { return holding_; }

  private:
    bool holding_ = false;
    float previous_ = 1;
};

}  // namespace vel
