// Where the generator writes (OUTDIR/sprites, OUTDIR/sounds) and how many files failed.
#pragma once

#include <cstdio>
#include <string>

namespace gen {

struct Output {
    std::string dir;
    int failures = 0;

    // OUTDIR/FOLDER/FILE.
    std::string path(const std::string& folder, const std::string& file) const {
        return dir + "/" + folder + "/" + file;
    }
    // Reports one failed file; the run ends with a failure status.
    void fail(const std::string& what) {
        std::fprintf(stderr, "genassets: %s\n", what.c_str());
        ++failures;
    }
};

}  // namespace gen
