#include "game/run_haptics.h"

#include "runtime/engine.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {

namespace {

// Every pickup raises one of these (a ×2 taken while ×2 is on raises its key twice).
int64_t pickupsTaken() {
    return int64_t{prefGet(frameKeys.stats_x2_get)} + prefGet(frameKeys.stats_x3_get) +
           prefGet(frameKeys.stats_shield_get) + prefGet(frameKeys.stats_rocket_get);
}

}  // namespace

void RunHaptics::Update() {
    const bool alive = prefGet(frameKeys.playeralive) == 1;
    const int64_t pickups = pickupsTaken();
    if (!watching_) {
        // The first frame: what the run holds now is where it starts from.
        watching_ = true;
        alive_ = alive, pickups_ = pickups;
        return;
    }
    if (alive_ && !alive) {
        feel(crashStrength, crashMilliseconds);
    } else if (pickups > pickups_ && alive) {
        feel(pickupStrength, pickupMilliseconds);
    }
    alive_ = alive, pickups_ = pickups;
}

void RunHaptics::feel(float strength, int milliseconds) {
    Haptics& h = engine().haptics;
    // Muted means quiet in every way; reduced motion means nothing that jolts; and vibration may be off.
    if (prefGet(frameKeys.soundenabled) == 1 || h.reducedMotion || !h.vibration) return;
    ++pulses_;
    h.play({strength, milliseconds});
}

void RunHaptics::describe(Describer& d) {
    d.field("crashStrength", crashStrength);
    d.field("crashMilliseconds", crashMilliseconds);
    d.field("pickupStrength", pickupStrength);
    d.field("pickupMilliseconds", pickupMilliseconds);
    // Shown, not kept: the pulses this run asked for.
    int pulses = pulses_;
    d.field("pulses", pulses);
}

}  // namespace vel
