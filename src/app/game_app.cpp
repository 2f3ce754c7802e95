#include "app/game_app.h"

#include "scenes/common.h"

namespace vel {

void registerGameDataStatics();

void registerGame() {
    registerAllScenes();
    registerGameDataStatics();
}

}  // namespace vel
