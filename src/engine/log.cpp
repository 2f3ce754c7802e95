/*
 * Stores the line before testing quiet, so last() works when silenced.
 */
#include "engine/log.h"

#include <cstdio>

namespace vel {

void Log::line(const std::string& text) {
    last_ = text;
    if (!quiet) std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace vel
