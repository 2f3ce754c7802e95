/*
 * Fills the mirrors from the stored preferences and adds them to two live ad counters. read() has
 * to come first, since sum() works on whatever the mirrors hold and never touches the store. A
 * per-thread copy of the last reading, shared by the instances on that thread, spares the fourteen
 * lookups until the store's serial or revision changes. describe() hands out the same fields by
 * name.
 */
#include "state/totality.h"

#include "services/store/store.h"
#include "state/game_data.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {

void TotalityMirrors::read() {
    // Both components that sum the Totality read it every frame, and the store rarely changed since:
    // the last answer stands while the store is the same one at the same revision.
    struct Last {
        uint64_t serial = 0, revision = 0;
        TotalityMirrors mirrors;
    };
    thread_local Last last;
    const Store& store = engine().store;
    // Both must match, as two different stores could stand at the same revision. A cache not yet
    // filled holds 0 and 0 with zeroed mirrors.
    if (last.serial == store.serial() && last.revision == store.revision()) {
        *this = last.mirrors;
        return;
    }
    gplayed = prefGet(frameKeys.stats_games_played);
    hscore = prefGet(frameKeys.highscore);
    tscore = prefGet(frameKeys.stats_all_scores);
    carsunlocked = prefGet(frameKeys.cars_unlocked);
    ccrash = prefGet(frameKeys.stats_car_crashes);
    trfired = prefGet(frameKeys.stats_rockets_fired);
    tcdestroyed = prefGet(frameKeys.cars_destroyed);
    tpol = prefGet(frameKeys.stats_police_in);
    tamb = prefGet(frameKeys.stats_ambulance_in);
    tx2 = prefGet(frameKeys.stats_x2_get);
    tx3 = prefGet(frameKeys.stats_x3_get);
    tx5 = prefGet(frameKeys.stats_x5_get);
    tshield = prefGet(frameKeys.stats_shield_get);
    trocket = prefGet(frameKeys.stats_rocket_get);
    // Saved only after the last lookup; a key read below this line would be missing from later
    // cached answers.
    last = {store.serial(), store.revision(), *this};
}

int32_t TotalityMirrors::sum() const {
    const int32_t terms[] = {gplayed,
                             hscore,
                             tscore,
                             carsunlocked,
                             ccrash,
                             trfired,
                             tcdestroyed,
                             tpol,
                             tamb,
                             tx2,
                             tx3,
                             tx5,
                             tshield,
                             trocket,
                             GameData::totalityFromAds,
                             GameData::totalAdsWatched};
    int32_t total = 0;
    // Clamps at each step, so order matters once a limit is reached: INT32_MAX, 5, -3 stays at
    // INT32_MAX, then ends at INT32_MAX - 3.
    for (int32_t t : terms) total = satAdd(total, t);
    return total;
}

void TotalityMirrors::describe(Describer& d) {
    d.field("gplayed", gplayed);
    d.field("hscore", hscore);
    d.field("tscore", tscore);
    d.field("carsunlocked", carsunlocked);
    d.field("ccrash", ccrash);
    d.field("tpol", tpol);
    d.field("tamb", tamb);
    d.field("trfired", trfired);
    d.field("tcdestroyed", tcdestroyed);
    d.field("tx2", tx2);
    d.field("tx3", tx3);
    d.field("tx5", tx5);
    d.field("tshield", tshield);
    d.field("trocket", trocket);
}

}  // namespace vel
