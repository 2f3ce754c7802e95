#include "game/pup_spawner.h"

#include "engine/engine.h"
#include "engine/entity.h"
#include "game/game_ui_manager.h"
#include "state/game_data.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {

void PUpSpawner::Update() {
    if (prefGet(keys::gamestarted) != 1) return;
    if (!GameData::isPlayerAlive) return;
    const GameUIManager& gui = GameUIManager::Instance();
    if (gui.pickup2XActive && gui.pickup3XActive && gui.pickupShieldActive) return;
    Engine& eng = engine();
    if (eng.time.timeScale != 1.0f) return;
    if (eng.random.Range(minSpawnChance, maxSpawnChance) != 1) return;
    const float x = eng.random.Range(minSpawnRange, maxSpawnRange);
    pickupid = eng.random.Range(0, static_cast<int32_t>(pickups.size()));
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
