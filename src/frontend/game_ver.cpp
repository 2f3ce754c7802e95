#include "frontend/game_ver.h"

#include "platform/engine.h"
#include "platform/entity.h"
#include "platform/ui.h"

namespace vel {

void GameVer::Start() {
    if (Text* label = entity().getComponent<Text>()) label->text = "VELMORA v" + engine().app.version;
}

}  // namespace vel
