/*
 * Fills the label once, at start; an entity without a Text is left untouched.
 */
#include "frontend/game_ver.h"

#include "engine/entity.h"
#include "runtime/engine.h"
#include "services/scene/ui.h"

namespace vel {

void GameVer::Start() {
    if (Text* label = entity().getComponent<Text>()) label->text = "VELMORA v" + engine().app.version;
}

}  // namespace vel
