/*
 * Runs down a start delay, then a spawn timer, and places a randomly drawn template at the
 * spawner's own height, depth and rotation. Moving the spawner therefore moves where new traffic
 * appears.
 */
#include "game/car_spawner.h"

#include "engine/entity.h"
#include "runtime/engine.h"
#include "state/daily_road.h"
#include "state/game_data.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {

void CarSpawner::Start() {
    timer = delayTimer;
}

void CarSpawner::Update() {
    Engine& eng = engine();
    const float dt = eng.time.deltaTime;
    if (gameStarted > 0) gameStarted -= dt;
    if (gameStarted <= 0) {
        prefSet(keys::gamestarted, 1);
        // At any time scale other than exactly 1 the spawn timer stands still and nothing is
        // drawn.
        if (eng.time.timeScale == 1.0f) {
            timer -= dt;
            if (timer <= 0) {
                Random& draws = DailyMode::trafficDraws();
                // The x is drawn before the template, even when nothing spawns; another order
                // would give both different values from the same sequence.
                const float x = draws.Range(-2.0f, 2.0f);
                carNum = draws.Range(1, 22);
                // A draw past the end of a short array spawns nothing; the timer stays expired and the
                // next frame draws again.
                const TemplateRef t = carNum >= 0 && static_cast<size_t>(carNum) < cars.size()
                                          ? cars[static_cast<size_t>(carNum)]
                                          : nullptr;
                if (t && eng.scene()) {
                    const Entity& self = entity();
                    eng.scene()->instantiate(t, {x, self.position.y, self.position.z}, self.rotation);
                    timer = delayTimer;
                }
            }
        }
    }
    // Runs after the spawn step, so a car made in the first frame after the crash still starts
    // from the old position.
    if (!GameData::isPlayerAlive) entity().position = {entity().position.x, -deadSpawnPos, 0};
}

void CarSpawner::describe(Describer& d) {
    d.field("cars", cars);
    d.field("carNum", carNum);
    d.field("delayTimer", delayTimer);
    d.field("timer", timer);
    d.field("gameStarted", gameStarted);
    d.field("deadSpawnPos", deadSpawnPos);
}

}  // namespace vel
