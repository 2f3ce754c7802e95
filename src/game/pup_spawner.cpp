#include "game/pup_spawner.h"

#include "engine/entity.h"
#include "game/game_ui_manager.h"
#include "runtime/engine.h"
#include "state/daily_road.h"
#include "state/game_data.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {

void PUpSpawner::Update() {
    if (prefGet(frameKeys.gamestarted) != 1) return;
    if (!GameData::isPlayerAlive) return;
    const GameUIManager& gui = GameUIManager::Instance();
    const bool allThree = gui.pickup2XActive && gui.pickup3XActive && gui.pickupShieldActive;
    // On the daily road the pickups the player collected must not move the day's draws: with all three
    // up the frame still takes its draws and drops what they give, so the sequence stays the same for
    // every driver. Other runs draw only when the frame can spawn.
    const bool daily = DailyMode::runDate() != 0;
    if (allThree && !daily) return;
    Engine& eng = engine();
    if (eng.time.timeScale != 1.0f) return;
    Random& draws = DailyMode::pickupDraws();
    if (draws.Range(minSpawnChance, maxSpawnChance) != 1) return;
    const float x = draws.Range(minSpawnRange, maxSpawnRange);
    const int32_t id = draws.Range(0, static_cast<int32_t>(pickups.size()));
    if (allThree) return;
    pickupid = id;
    // An empty array spawns nothing.
    if (pickupid < 0 || static_cast<size_t>(pickupid) >= pickups.size() || !eng.scene()) return;
    const Entity& self = entity();
    eng.scene()->instantiate(pickups[static_cast<size_t>(pickupid)], {x, self.position.y, self.position.z},
                             self.rotation);
}

void PUpSpawner::describe(Describer& d) {
    d.field("pickups", pickups);
    d.field("pickupid", pickupid);
    d.field("minSpawnRange", minSpawnRange);
    d.field("maxSpawnRange", maxSpawnRange);
    d.field("minSpawnChance", minSpawnChance);
    d.field("maxSpawnChance", maxSpawnChance);
}

}  // namespace vel
