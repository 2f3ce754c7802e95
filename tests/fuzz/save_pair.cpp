// A hostile pair of save.dat and save.bak (the input holds both, split at the first "\n--bak--\n"):
// opening never crashes or fails, the damaged ones are kept aside, and a new write survives a restart.
#include <string>

#include "fuzz_util.h"
#include "services/store/store.h"

using namespace vel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path& dir = fuzz::scratchFolder();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view sep = "\n--bak--\n";
    const size_t at = text.find(sep);
    fuzz::writeFile(dir / Store::kSaveName, text.substr(0, at));
    if (at != std::string_view::npos) fuzz::writeFile(dir / Store::kBackupName, text.substr(at + sep.size()));
    int32_t before = 0;
    {
        Store store;
        std::string error;
        if (!store.open(dir, error)) fuzz::fault("the folder could not be opened: " + error);
        before = store.getInt("fuzz_counter");
        store.setInt("fuzz_counter", satAdd(before, 1));
    }
    Store again;
    std::string error;
    if (!again.open(dir, error)) fuzz::fault("the folder could not be opened again: " + error);
    if (again.getInt("fuzz_counter") != satAdd(before, 1)) fuzz::fault("the new value did not survive");
    return 0;
}
