// The save file as found on disk: whatever save.dat holds, opening the folder never crashes, never loses
// the file (a damaged one is kept aside), and what was loaded saves and loads back the same.
#include <map>
#include <string>

#include "fuzz_util.h"
#include "services/store/store.h"

using namespace vel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path& dir = fuzz::scratchFolder();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz::writeFile(dir / Store::kSaveName, text);
    std::map<std::string, int32_t, std::less<>> loaded;
    {
        Store store;
        std::string error;
        if (!store.open(dir, error)) fuzz::fault("the folder could not be opened: " + error);
        loaded = store.entries();
        if (!store.lastReport().empty()) {
            // Damaged: kept aside byte for byte.
            bool kept = false;
            for (const auto& e : std::filesystem::directory_iterator(dir))
                if (e.path().filename().string().starts_with("save.dat.damaged-")) kept = true;
            if (!kept) fuzz::fault("a damaged save was not kept aside");
        }
        store.setInt("fuzz_marker", 1);
    }
    Store again;
    std::string error;
    if (!again.open(dir, error)) fuzz::fault("the folder could not be opened again: " + error);
    if (!again.lastReport().empty())
        fuzz::fault("the game's own save reads as damaged: " + again.lastReport());
    loaded["fuzz_marker"] = 1;
    if (again.entries() != loaded) fuzz::fault("the keys did not load back as they were saved");
    return 0;
}
