#include "app/cli.h"

#include <cstdio>

namespace vel {
int runMain(int, char**) {
    std::fprintf(stderr, "velmora: not ready yet\n");
    return 2;
}
}  // namespace vel
