// Stand-ins until the front end and the driving world exist.
#include "platform/entity.h"
#include "platform/render.h"
#include "scenes/common.h"

namespace vel {

void buildSplashScene(Scene& s) { buildMusic(s); }

void buildMainMenuScene(Scene& s) { buildMusic(s); }

void buildGameWorld(Scene& s) {
    Entity* cam = s.createEntity("Main Camera");
    cam->position = {0, 0, -10};
    cam->addComponent<Camera>();
    s.createEntity("ScoreDetector");
}

}  // namespace vel
