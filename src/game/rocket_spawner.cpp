#include "game/rocket_spawner.h"

#include <charconv>
#include <cmath>

#include "engine/entity.h"
#include "game/game_ui_manager.h"
#include "game/player_control.h"
#include "game/tags.h"
#include "runtime/engine.h"
#include "state/audio_manager.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {
namespace {
constexpr float kShotInterval = 0.1f;

// Decimal text of a count: whole numbers without a decimal point. Short enough to stay in the
// string's own buffer, so showing it every frame does not allocate.
void setDecimal(std::string& out, float v) {
    char buf[48];
    std::to_chars_result r;
    if (std::trunc(v) == v && std::fabs(v) < 1e15f)
        r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
    else
        r = std::to_chars(buf, buf + sizeof buf, v);
    out.assign(buf, r.ec == std::errc() ? r.ptr : buf);
}
}  // namespace

void RocketSpawner::Start() {
    rocketCount = 5;
}

void RocketSpawner::Update() {
    // Rides with the car; after the car is gone, with the unconfigured stand-in Instance creates.
    const Vec3 car = PlayerControl::Instance().entity().position;
    launcherPosX = car.x;
    launcherPosY = car.y;
    entity().position = {launcherPosX, launcherPosY, 0};
    setDecimal(rocketCountText->text, rocketCount);

    GameUIManager& gui = GameUIManager::Instance();
    if (prefGet(frameKeys.playeralive) != 1 || !gui.pickupRocketActive) return;
    rocketImage->entity().setAsFirstSibling();
    rocketImage->entity().setActive(true);
    rocketImage->setFillAmount(rocketCount);  // the widget limits it to 0..1

    Engine& eng = engine();
    if (eng.time.timeScale != 1.0f) return;
    if (rocketCount != 0 && enemyInbound) {
        if (playOnce) {
            AudioManager::Instance().missleLaunch->play();
            playOnce = false;
        }
        fireSpeed += eng.time.deltaTime;
        if (fireSpeed >= kShotInterval) {
            const Vec3 at = entity().position;
            bulNum = 0;
            rocketCount -= 1;
            // An empty array fires nothing, but the shot is spent all the same.
            if (!bullets.empty() && eng.scene()) eng.scene()->instantiate(bullets[0], at, entity().rotation);
            prefAdd(keys::stats_rockets_fired, 1);
            fireSpeed = 0;
            enemyInbound = false;
            playOnce = true;
        }
    }
    if (rocketCount == 0) {
        gui.pickupRocketActive = false;
        rocketImage->entity().setActive(false);
        AudioManager::Instance().missleEmpty->play();
        rocketCount = 0;
        entity().setActive(false);
    }
}

void RocketSpawner::OnTriggerEnter2D(Entity& other) {
    if (tags::isTraffic(other.tag)) enemyInbound = true;
}

void RocketSpawner::describe(Describer& d) {
    d.field("bullets", bullets);
    d.field("rocketCountText", rocketCountText);
    d.field("rocketImage", rocketImage);
    d.field("rocketCount", rocketCount);
    d.field("launcherPosX", launcherPosX);
    d.field("launcherPosY", launcherPosY);
    d.field("bulNum", bulNum);
    d.field("fireSpeed", fireSpeed);
    d.field("enemyInbound", enemyInbound);
    d.field("playOnce", playOnce);
}

}  // namespace vel
