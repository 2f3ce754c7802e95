// settings.ini as found in the save folder: reading it never crashes, every problem is one line with no
// control character in it (nothing from the file reaches a terminal raw), and every key read back gives
// the value that was loaded.
#include "services/device/settings.h"

#include <string>

#include "fuzz_util.h"

using namespace vel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = fuzz::scratchFolder() / "settings.ini";
    fuzz::writeFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
    Settings settings;
    for (const std::string& problem : settings.loadFile(file))
        for (char c : problem)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                fuzz::fault("a problem line holds a control character: " + printable(problem, 400));
    for (const auto& [key, value] : settings.values())
        if (settings.get(key, "\x01unset") != value) fuzz::fault("a loaded key reads back differently");
    return 0;
}
