// Stand-in until the driving world exists: a camera and the score line.
#include "platform/entity.h"
#include "platform/render.h"
#include "scenes/common.h"

namespace vel {

void buildGameWorld(Scene& s) {
    Entity* cam = s.createEntity("Main Camera");
    cam->position = {0, 0, -10};
    cam->addComponent<Camera>();
    s.createEntity("ScoreDetector");
}

}  // namespace vel
