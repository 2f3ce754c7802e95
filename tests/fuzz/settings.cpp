// settings.ini as found in the save folder: reading it never crashes, and a file that loads gives every
// key it names a value.
#include "platform/settings.h"

#include <string>

#include "fuzz_util.h"

using namespace vel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = fuzz::scratchFolder() / "settings.ini";
    fuzz::writeFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
    Settings settings;
    std::string error;
    settings.loadFile(file, error);
    if (error.find('\n') != std::string::npos) fuzz::fault("the message is more than one line: " + error);
    for (const auto& [key, value] : settings.values())
        if (settings.get(key, "\x01unset") != value) fuzz::fault("a loaded key reads back differently");
    return 0;
}
