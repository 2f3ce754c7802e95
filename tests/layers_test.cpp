// The layers of src/, checked on the include graph: each folder includes only the folders below it, and
// only the services reach Box2D and only the host SDL or Emscripten. The build refuses most wrong
// includes already (each layer compiles against its own include root); this also catches the ones a
// path cannot: "../" includes, and outside libraries found in the system's own include folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What a layer may include: the project folders (layers) and the outside libraries it may name in an
// include of its own, and the libraries it may reach through the headers it includes.
struct Rule {
    std::string layer;
    std::set<std::string> layers;
    std::set<std::string> includes;
    std::set<std::string> reaches;
};

// app -> scenes -> (game, frontend, ads) -> state -> runtime -> services -> engine; the SDL host and the
// player's loop beside them. The ad manager drives two front-end screens.
const std::vector<Rule>& rules() {
    static const std::vector<Rule> r{
        // The core runs stages and knows no service; the runtime owns the services and registers theirs.
        {"engine", {"engine"}, {}, {}},
        {"services", {"engine", "services"}, {"box2d"}, {"box2d"}},
        {"runtime", {"engine", "services", "runtime"}, {}, {}},
        {"host/sdl",
         {"engine", "services", "runtime", "host/sdl"},
         {"SDL", "emscripten"},
         {"SDL", "emscripten"}},
        {"state", {"engine", "services", "runtime", "state"}, {}, {}},
        {"game", {"engine", "services", "runtime", "state", "game"}, {}, {}},
        {"frontend", {"engine", "services", "runtime", "state", "frontend"}, {}, {}},
        {"ads", {"engine", "services", "runtime", "state", "frontend", "ads"}, {}, {}},
        {"scenes", {"engine", "services", "runtime", "state", "game", "frontend", "ads", "scenes"}, {}, {}},
        {"app",
         {"engine", "services", "runtime", "state", "game", "frontend", "ads", "scenes", "app"},
         {},
         {}},
        // The player's loop runs in the SDL host: it includes the host's header, which keeps SDL's
        // own headers out of sight.
        {"app/player",
         {"engine", "services", "runtime", "host/sdl", "state", "game", "frontend", "ads", "scenes", "app",
          "app/player"},
         {},
         {}},
    };
    return r;
}

// The layer of a file given relative to src/: its folder, with the SDL backend and the player apart.
std::string layerOf(const fs::path& rel) {
    const std::string s = rel.generic_string();
    for (const char* sub : {"host/sdl/", "app/player/"})
        if (s.rfind(sub, 0) == 0) return std::string(sub, std::char_traits<char>::length(sub) - 1);
    const auto slash = s.find('/');
    return slash == std::string::npos ? std::string() : s.substr(0, slash);
}

// The outside library an angle-bracket include names, or empty for the standard and system headers.
std::string libraryOf(const std::string& header) {
    if (header.rfind("box2d/", 0) == 0) return "box2d";
    if (header.rfind("SDL", 0) == 0) return "SDL";  // SDL.h, SDL_ttf.h, SDL2/SDL.h
    if (header.rfind("emscripten", 0) == 0) return "emscripten";
    return {};
}

struct Include {
    std::string text;  // as written
    bool quoted;
    int line;
};

std::vector<Include> includesOf(const fs::path& file) {
    static const std::regex re(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Include> out;
    std::ifstream in(file);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        std::smatch m;
        if (std::regex_search(line, m, re)) out.push_back({m[2].str(), m[1].str() == "\"", n});
    }
    return out;
}

// Every broken rule in the tree under `src`, one line each naming the file, the line and the include.
std::vector<std::string> layerViolations(const fs::path& src) {
    std::map<std::string, const Rule*> byLayer;
    for (const Rule& r : rules()) byLayer[r.layer] = &r;

    // Each file's own includes, resolved as the compiler does: next to the file first, then under src/.
    struct Node {
        std::vector<std::pair<std::string, Include>> project;  // (file relative to src, include)
        std::vector<std::pair<std::string, Include>> libraries;
    };
    std::map<std::string, Node> graph;
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const fs::path& p = entry.path();
        if (!entry.is_regular_file() || (p.extension() != ".h" && p.extension() != ".cpp")) continue;
        const std::string rel = p.lexically_relative(src).generic_string();
        Node& node = graph[rel];
        for (const Include& inc : includesOf(p)) {
            if (!inc.quoted) {
                if (std::string lib = libraryOf(inc.text); !lib.empty()) node.libraries.push_back({lib, inc});
                continue;
            }
            fs::path target;
            for (const fs::path& base : {p.parent_path(), src})
                if (fs::exists(base / inc.text)) {
                    target = (base / inc.text).lexically_normal();
                    break;
                }
            const std::string where = rel + ":" + std::to_string(inc.line) + ": ";
            if (target.empty()) {
                out.push_back(where + "\"" + inc.text + "\" is not a file of src/");
                continue;
            }
            const std::string targetRel = target.lexically_relative(src).generic_string();
            if (targetRel.rfind("..", 0) == 0) {
                out.push_back(where + "\"" + inc.text + "\" is outside src/");
                continue;
            }
            node.project.push_back({targetRel, inc});
        }
    }

    // The libraries reached through a header: its own and those of every header under it, each with
    // the header that names it.
    auto reach = [&graph](const std::string& header) {
        std::map<std::string, std::string> libs;
        std::set<std::string> seen{header};
        std::vector<std::string> todo{header};
        while (!todo.empty()) {
            const std::string f = todo.back();
            todo.pop_back();
            const Node& n = graph[f];
            for (const auto& lib : n.libraries) libs.emplace(lib.first, f);
            for (const auto& next : n.project)
                if (seen.insert(next.first).second) todo.push_back(next.first);
        }
        return libs;
    };

    for (const auto& [file, node] : graph) {
        const std::string layer = layerOf(file);
        auto r = byLayer.find(layer);
        if (r == byLayer.end()) {
            out.push_back(file + ": not in a known layer (add its folder to the layer rules)");
            continue;
        }
        const Rule& rule = *r->second;
        std::set<std::string> reported;
        for (const auto& [target, inc] : node.project) {
            if (!rule.layers.count(layerOf(target))) {
                out.push_back(file + ":" + std::to_string(inc.line) + ": " + layer + " may not include \"" +
                              inc.text + "\" (" + layerOf(target) + ")");
                continue;  // what it reaches is that include's fault
            }
            for (const auto& [lib, via] : reach(target))
                if (!rule.reaches.count(lib) && reported.insert(lib).second)
                    out.push_back(file + ": " + layer + " reaches " + lib + " through " + via);
        }
        for (const auto& [lib, inc] : node.libraries)
            if (!rule.includes.count(lib))
                out.push_back(file + ":" + std::to_string(inc.line) + ": " + layer + " may not include <" +
                              inc.text + "> (" + lib + ")");
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Layers, TheSourceTreeKeepsItsLayers) {
    const fs::path src = fs::path(VELMORA_SOURCE_DIR) / "src";
    ASSERT_TRUE(fs::is_directory(src / "engine")) << src;
    const std::vector<std::string> v = layerViolations(src);
    std::string all;
    for (const std::string& s : v) all += s + "\n";
    EXPECT_TRUE(v.empty()) << all;
}

// The checker itself, on a small tree: each case is one file added to a tree that is clean without it.
TEST(Layers, EveryKindOfWrongIncludeIsReported) {
    const fs::path root =
        fs::temp_directory_path() / ("velmora-layers-" + std::to_string(::getpid())) / "src";
    auto write = [&](const std::string& rel, const std::string& body) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << body;
    };
    fs::remove_all(root.parent_path());
    // The clean tree: a services header reaching Box2D, one that does not, an SDL backend header and the
    // host's header that keeps SDL out of sight, a game header including its own folder by a bare name, a
    // scene using the game, the player using the host.
    write("services/world.h", "#include <box2d/box2d.h>\n#include <vector>\n");
    write("engine/entity.h", "#pragma once\n#include <string>\n");
    write("host/sdl/window.h", "#include <SDL.h>\n#include \"engine/entity.h\"\n");
    write("host/sdl/host.h", "#include \"engine/entity.h\"\nunion SDL_Event;\n");
    write("host/sdl/host.cpp", "#include \"host/sdl/host.h\"\n#include \"window.h\"\n");
    write("services/physics/physics.cpp", "#include \"services/world.h\"\n");
    write("runtime/engine.h", "#include \"engine/entity.h\"\n");
    write("state/data.h", "#include \"engine/entity.h\"\n");
    write("frontend/menu.h", "#include \"state/data.h\"\n");
    write("game/car.h", "#include \"state/data.h\"\n#include \"tags.h\"\n");
    write("game/tags.h", "// #include \"scenes/world.h\" is only a comment\n");
    write("scenes/world.cpp", "#include \"game/car.h\"\n#include \"../game/tags.h\"\n");
    write("app/player/player.cpp", "#include \"host/sdl/host.h\"\n#include \"app/main.h\"\n");
    write("app/main.h", "#include \"scenes/../game/car.h\"\n");
    ASSERT_EQ(layerViolations(root), std::vector<std::string>{});

    struct Case {
        std::string file, body, expected;
    } cases[] = {
        {"engine/bad.cpp", "#include \"services/world.h\"\n",
         "engine/bad.cpp:1: engine may not include \"services/world.h\" (services)"},
        {"engine/bad.h", "#include \"runtime/engine.h\"\n",
         "engine/bad.h:1: engine may not include \"runtime/engine.h\" (runtime)"},
        {"services/bad.cpp", "#include \"runtime/engine.h\"\n",
         "services/bad.cpp:1: services may not include \"runtime/engine.h\" (runtime)"},
        {"services/bad.cpp", "#include \"game/car.h\"\n",
         "services/bad.cpp:1: services may not include \"game/car.h\" (game)"},
        {"state/bad.h", "\n#include \"frontend/menu.h\"\n",
         "state/bad.h:2: state may not include \"frontend/menu.h\" (frontend)"},
        {"game/bad.cpp", "#include \"scenes/world.cpp\"\n",
         "game/bad.cpp:1: game may not include \"scenes/world.cpp\" (scenes)"},
        {"game/bad.cpp", "#include <box2d/box2d.h>\n",
         "game/bad.cpp:1: game may not include <box2d/box2d.h> (box2d)"},
        {"game/bad.cpp", "#include \"services/world.h\"\n",
         "game/bad.cpp: game reaches box2d through services/world.h"},
        {"game/bad.cpp", "  #  include <SDL_mixer.h>\n",
         "game/bad.cpp:1: game may not include <SDL_mixer.h> (SDL)"},
        {"services/bad.cpp", "#include <SDL2/SDL.h>\n",
         "services/bad.cpp:1: services may not include <SDL2/SDL.h> (SDL)"},
        {"services/bad.cpp", "#include \"host/sdl/host.h\"\n",
         "services/bad.cpp:1: services may not include \"host/sdl/host.h\" (host/sdl)"},
        {"app/bad.cpp", "#include \"host/sdl/host.h\"\n",
         "app/bad.cpp:1: app may not include \"host/sdl/host.h\" (host/sdl)"},
        {"app/player/bad.cpp", "#include <SDL.h>\n",
         "app/player/bad.cpp:1: app/player may not include <SDL.h> (SDL)"},
        {"app/player/bad.cpp", "#include \"host/sdl/window.h\"\n",
         "app/player/bad.cpp: app/player reaches SDL through host/sdl/window.h"},
        {"frontend/bad.cpp", "#include \"../game/car.h\"\n",
         "frontend/bad.cpp:1: frontend may not include \"../game/car.h\" (game)"},
        {"game/bad.cpp", "#include \"game/missing.h\"\n",
         "game/bad.cpp:1: \"game/missing.h\" is not a file of src/"},
        {"net/socket.cpp", "", "net/socket.cpp: not in a known layer (add its folder to the layer rules)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + ": " + c.body);
        write(c.file, c.body);
        EXPECT_EQ(layerViolations(root), std::vector<std::string>{c.expected});
        fs::remove(root / c.file);
    }
    fs::remove_all(root.parent_path());
}

}  // namespace
