#include "app/autopilot.h"

#include <cstdio>

namespace vel {

int runAutopilot(const AutopilotOptions&) {
    std::fprintf(stderr, "velmora: the autopilot is not available in this build\n");
    return 2;
}

}  // namespace vel
