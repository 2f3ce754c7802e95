// Stand-ins until the front end exists.
#include "scenes/common.h"

namespace vel {

void buildSplashScene(Scene& s) { buildMusic(s); }

void buildMainMenuScene(Scene& s) { buildMusic(s); }

}  // namespace vel
