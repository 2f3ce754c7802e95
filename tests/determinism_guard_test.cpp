// What keeps a run the same on every machine and display, checked on the sources and the build: the
// game's state draws its chances only from the game's own generators and its time only from its ticks
// (no standard random distribution, no C random numbers, no clock read in the code that makes up the
// game's state, except where a comment below says why the reading never reaches it), and every source
// of the game is compiled with floating-point contraction off (a fused multiply-add rounds otherwise
// than a multiply and an add, and CPUs and the browser differ in whether they have one).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folders whose code makes up or changes the game's state.
const char* const kStateFolders[] = {"engine", "services", "runtime", "state",
                                     "game",   "frontend", "ads",     "scenes"};

struct Pattern {
    const char* name;
    std::regex re;
};

const std::vector<Pattern>& patterns() {
    static const std::vector<Pattern> p{
        {"a standard random distribution", std::regex(R"(\b\w+_distribution\b)")},
        {"a standard random engine",
         std::regex(
             R"(\b(random_device|mt19937(_64)?|minstd_rand0?|default_random_engine|ranlux\w*|knuth_b)\b)")},
        {"C random numbers", std::regex(R"((^|[^\w.>])(rand|srand|rand_r|random|drand48|arc4random)\s*\()")},
        {"a standard clock",
         std::regex(R"(\b(steady_clock|system_clock|high_resolution_clock|utc_clock|file_clock)\b)")},
        {"a C clock",
         std::regex(R"((^|[^\w.>])(std::)?(time|clock|clock_gettime|gettimeofday|timespec_get)\s*\()")},
        {"an SDL or browser clock",
         std::regex(
             R"(\b(SDL_GetTicks\w*|SDL_GetPerformanceCounter|emscripten_get_now|performance\.now|Date\.now)\b)")},
    };
    return p;
}

// Readings that never reach the game's state, each with the reason.
struct Allowed {
    const char* file;  // relative to src/
    const char* pattern;
    const char* why;
};
const Allowed kAllowed[] = {
    {"runtime/engine.cpp", "a standard clock",
     "the store's wall clock in the player: when coalesced writes go to the disk, never what they hold"},
    {"services/store/store_keys.cpp", "a standard clock",
     "the seed of the key table's hash: where keys sit in its index, never their values or their order"},
    {"services/store/store_files.cpp", "a C clock",
     "the time stamp in the name a damaged save is kept aside under"},
    {"state/daily_road.cpp", "a C clock",
     "today's date (UTC): which day's road DAILY ROAD drives, as a seed chooses a road; a run keeps its "
     "date"},
};

// The text with comments, string and character literals blanked out (lines kept).
std::string codeOnly(const std::string& s) {
    std::string out = s;
    enum { Code, Line, Block, Str, Chr } st = Code;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i], n = i + 1 < s.size() ? s[i + 1] : '\0';
        switch (st) {
            case Code:
                if (c == '/' && n == '/')
                    st = Line, out[i] = ' ';
                else if (c == '/' && n == '*')
                    st = Block, out[i] = ' ';
                else if (c == '"')
                    st = Str;
                else if (c == '\'')
                    st = Chr;
                break;
            case Line:
                if (c == '\n')
                    st = Code;
                else
                    out[i] = ' ';
                break;
            case Block:
                if (c == '*' && n == '/')
                    out[i] = out[i + 1] = ' ', ++i, st = Code;
                else if (c != '\n')
                    out[i] = ' ';
                break;
            case Str:
            case Chr:
                if (c == '\\' && n)
                    out[i] = out[i + 1] = ' ', ++i;
                else if (c == (st == Str ? '"' : '\''))
                    st = Code;
                else if (c != '\n')
                    out[i] = ' ';
                break;
        }
    }
    return out;
}

struct Hit {
    std::string file, pattern;
    int line;
};

std::vector<Hit> hitsIn(const std::string& rel, const std::string& text) {
    std::vector<Hit> hits;
    std::istringstream in(codeOnly(text));
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
        for (const Pattern& p : patterns())
            if (std::regex_search(line, p.re)) hits.push_back({rel, p.name, n});
    return hits;
}

TEST(DeterminismGuard, ThePatternsFindWhatTheyGuardAgainst) {
    struct Case {
        const char* code;
        const char* pattern;  // null: nothing to find
    };
    const Case cases[] = {
        {"std::uniform_int_distribution<int> d(0, 9);", "a standard random distribution"},
        {"std::mt19937 gen(seed);", "a standard random engine"},
        {"int r = rand() % 6;", "C random numbers"},
        {"x = ::random();", "C random numbers"},
        {"auto t = std::chrono::steady_clock::now();", "a standard clock"},
        {"const std::time_t now = std::time(nullptr);", "a C clock"},
        {"long c = clock();", "a C clock"},
        {"double ms = emscripten_get_now();", "an SDL or browser clock"},
        {"Uint32 t = SDL_GetTicks();", "an SDL or browser clock"},
        // The game's own names are not readings.
        {"engine.random.range(0, 3); random.value(); e.time.time += dt;", nullptr},
        {"float t = runTime(); double when = wallClock; timer.time(3);", nullptr},
        {"// rand() in a comment; \"steady_clock\" in a string", nullptr},
    };
    for (const Case& c : cases) {
        const std::vector<Hit> hits = hitsIn("x.cpp", c.code);
        if (!c.pattern) {
            EXPECT_TRUE(hits.empty()) << c.code << " matched " << (hits.empty() ? "" : hits[0].pattern);
        } else {
            ASSERT_EQ(hits.size(), 1u) << c.code;
            EXPECT_EQ(hits[0].pattern, c.pattern) << c.code;
        }
    }
}

TEST(DeterminismGuard, NoRandomOrClockReachesTheGameState) {
    const fs::path src = fs::path(VELMORA_SOURCE_DIR) / "src";
    std::set<std::pair<std::string, std::string>> used;
    size_t files = 0;
    for (const char* folder : kStateFolders) {
        ASSERT_TRUE(fs::is_directory(src / folder)) << folder;
        for (const auto& entry : fs::recursive_directory_iterator(src / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            ++files;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            const std::string rel = entry.path().lexically_relative(src).generic_string();
            for (const Hit& h : hitsIn(rel, text.str())) {
                bool allowed = false;
                for (const Allowed& a : kAllowed)
                    if (h.file == a.file && h.pattern == a.pattern)
                        allowed = true, used.insert({a.file, a.pattern});
                EXPECT_TRUE(allowed)
                    << "src/" << h.file << ":" << h.line << ": " << h.pattern
                    << " in the game's state; draw from the engine's Random and time from its ticks"
                    << " (or, when it never reaches the state, add it to kAllowed with the reason)";
            }
        }
    }
    EXPECT_GT(files, 0u);
    // An entry whose reading is gone goes too: the list says what is there, nothing more.
    for (const Allowed& a : kAllowed)
        EXPECT_TRUE(used.count({a.file, a.pattern}))
            << a.file << " no longer has " << a.pattern << "; drop its entry";
}

#ifdef VELMORA_BUILD_DIR
// Every source of the game, the tests' own included, is compiled without floating-point contraction.
TEST(DeterminismGuard, EverySourceCompilesWithoutContraction) {
    std::ifstream in(fs::path(VELMORA_BUILD_DIR) / "compile_commands.json");
    ASSERT_TRUE(in) << "no compile_commands.json in " << VELMORA_BUILD_DIR;
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    // One entry per compiled file: its command (or arguments) and then its file.
    static const std::regex entry(R"re(\{[^{}]*?"file"\s*:\s*"([^"]+)"[^{}]*\})re");
    size_t checked = 0;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), entry); it != std::sregex_iterator(); ++it) {
        const std::string file = (*it)[1];
        if (file.find("/src/") == std::string::npos) continue;
        ++checked;
        EXPECT_NE(it->str().find("-ffp-contract=off"), std::string::npos)
            << file << " is compiled with contraction";
    }
    EXPECT_GT(checked, 0u) << "no source of src/ in compile_commands.json";
}
#endif

}  // namespace
