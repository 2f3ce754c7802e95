// A short scenario run on a real headless session (save folder, scenes, physics): any usable script runs
// its first frames without crashing or undefined behaviour, and the session closes cleanly.
#include <sstream>
#include <string>

#include "app/scenario.h"
#include "app/session.h"
#include "fuzz_util.h"
#include "runtime/engine.h"

using namespace vel;

namespace {
constexpr int kFrameBudget = 240;  // about four seconds of play per input
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const Script script = parseScenario(in, "fuzz.scn");
    if (!script.errors.empty()) return 0;
    Session session;
    SessionOptions so;
    so.dataDir = fuzz::scratchFolder() / "save";
    so.quietLog = true;
    std::string error;
    if (!session.open(so, error)) fuzz::fault("the session could not start: " + error);
    int frames = 0;
    std::ostringstream out;
    runScript(script, session.engine(), out, [&](Engine& e, float dt) {
        if (++frames > kFrameBudget) return false;
        e.frame(dt);
        return true;
    });
    return 0;
}
