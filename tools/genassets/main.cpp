// genassets: draws VELMORA's sprites and synthesises its sounds and music.
//
// Usage:  genassets OUTDIR [PART...]    (normally: genassets assets)
// Writes OUTDIR/sprites/*.png (RGBA) and OUTDIR/sounds/*.ogg (Ogg Vorbis, mono, 22050 Hz); the PARTs
// (cars rocket pickups orb ghost explosion road ui sounds) limit it to some of them while working on one.
//
// Everything is deterministic: shapes are signed-distance functions rendered with supersampling,
// noise comes from integer hashes with fixed seeds, sounds from fixed-seed synthesis and a fixed
// encoder setting. Text on the logo, the multiplier tokens and the race number uses the outlines of
// DejaVuSans-Bold (fonts-dejavu-core) turned into distance fields. tests/tools/genassets_check.sh checks that
// a fresh run reproduces assets/ byte for byte.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cars.h"
#include "props.h"
#include "shapes.h"
#include "sounds.h"
#include "ui.h"

namespace {

struct Part {
    const char* name;
    std::function<void(gen::Output&, const gen::Font&)> run;
};

const std::vector<Part>& parts() {
    using namespace gen;
    static const std::vector<Part> all = {
        {"cars", [](Output& o, const Font& f) { genCars(o, f); }},
        {"rocket", [](Output& o, const Font&) { genRocket(o); }},
        {"pickups", [](Output& o, const Font& f) { genPickups(o, f); }},
        {"orb", [](Output& o, const Font&) { genShieldOrb(o); }},
        {"ghost", [](Output& o, const Font& f) { genGhostMarks(o, f); }},
        {"explosion", [](Output& o, const Font&) { genExplosions(o); }},
        {"road",
         [](Output& o, const Font&) {
             genRoad(o);
             genRoadside(o);
         }},
        {"ui", [](Output& o, const Font& f) { genUi(o, f); }},
        {"sounds", [](Output& o, const Font&) { genSounds(o); }},
    };
    return all;
}

int usage() {
    std::string names;
    for (const Part& p : parts()) names += std::string(" ") + p.name;
    std::fprintf(stderr, "usage: genassets OUTDIR [PART...]   (PART:%s)\n", names.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '\0' || argv[1][0] == '-') return usage();
    std::set<std::string> only;
    for (int i = 2; i < argc; ++i) {
        bool known = false;
        for (const Part& p : parts()) known = known || argv[i] == std::string(p.name);
        if (!known) {
            std::fprintf(stderr, "genassets: unknown part \"%s\"\n", argv[i]);
            return usage();
        }
        only.insert(argv[i]);
    }
    gen::Output out;
    out.dir = argv[1];
    std::error_code ec;
    for (const char* folder : {"sprites", "sounds"}) {
        std::filesystem::create_directories(std::filesystem::path(out.dir) / folder, ec);
        if (ec) {
            std::fprintf(stderr, "genassets: cannot create %s/%s: %s\n", out.dir.c_str(), folder,
                         ec.message().c_str());
            return 1;
        }
    }
    const char* fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    gen::Font font = gen::loadFont(fontPath);
    if (!font.ok) {
        std::fprintf(stderr, "genassets: cannot load font %s (package fonts-dejavu-core)\n", fontPath);
        return 1;
    }
    for (const Part& p : parts())
        if (only.empty() || only.count(p.name)) p.run(out, font);
    return out.failures ? 1 : 0;
}
