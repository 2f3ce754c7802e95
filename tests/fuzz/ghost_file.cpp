// The daily road's ghost file as found beside the save: reading it never crashes, a damaged one is one line
// with no control character in it, and a file that reads back as a ghost is exactly what writing that
// ghost gives (the format has one way to say each thing), whose positions can be asked for at any time.
#include <string>

#include "fuzz_util.h"
#include "services/store/store_files.h"
#include "state/ghost_track.h"

using namespace vel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path file = fuzz::scratchFolder() / kGhostFileName;
    fuzz::writeFile(file, input);
    std::string bytes, what;
    if (store_files::readFile(file, bytes, what, kMaxGhostFileBytes, store_files::Links::kRefuse) !=
        store_files::ReadResult::kOk)
        return 0;
    if (bytes != input) fuzz::fault("the file reads back differently");
    GhostTrack g;
    if (!decodeGhost(bytes, g, what)) {
        if (what.empty()) fuzz::fault("a refused ghost says nothing about why");
        for (char c : what)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                fuzz::fault("the reason holds a control character");
        return 0;
    }
    if (encodeGhost(g) != bytes) fuzz::fault("a ghost read back is not what writing it gives");
    Vec2 p;
    for (double t = -1; t < static_cast<double>(g.samples.size()) / kGhostRate + 1; t += 0.37)
        if (g.at(t, p) && (p.x < -33 || p.x > 33 || p.y < -33 || p.y > 33))
            fuzz::fault("a position beyond the file's range");
    return 0;
}
