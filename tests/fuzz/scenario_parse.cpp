// The scenario parser: any text parses without crashing into steps or "FILE:LINE: message" errors, and
// parsing is repeatable.
#include <sstream>
#include <string>

#include "app/scenario.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text), again(text);
    const vel::Script a = vel::parseScenario(in, "fuzz.scn");
    const vel::Script b = vel::parseScenario(again, "fuzz.scn");
    if (a.errors != b.errors || a.steps.size() != b.steps.size())
        vel::fuzz::fault("parsing is not repeatable");
    for (const std::string& e : a.errors)
        if (!e.starts_with("fuzz.scn:") || e.find('\n') != std::string::npos)
            vel::fuzz::fault("an error that names no line: " + e);
    for (const vel::Step& s : a.steps) (void)vel::commandName(s);
    return 0;
}
