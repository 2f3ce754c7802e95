/*
 * Looks up text settings and merges KEY=VALUE files into them. loadFile collects the whole file in
 * a local map and copies it to values_ only once no line has failed.
 */
#include "platform/settings.h"

#include <fstream>

namespace vel {

std::string Settings::get(const std::string& key, const std::string& def) const {
    auto it = values_.find(key);
    return it == values_.end() ? def : it->second;
}

bool Settings::loadFile(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file);
    if (!in) return true;
    std::map<std::string, std::string> read;
    std::string line;
    int number = 0;
    auto trim = [](std::string s) {
        const auto b = s.find_first_not_of(" \t\r");
        const auto e = s.find_last_not_of(" \t\r");
        return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    };
    while (std::getline(in, line)) {
        ++number;
        const std::string t = trim(line);
        if (t.empty() || t[0] == '#') continue;
        // The first '=' splits the line: "a = b=c" gives key "a" and value "b=c", and "a=" stores
        // an empty value.
        const auto eq = t.find('=');
        if (eq == std::string::npos || trim(t.substr(0, eq)).empty()) {
            error = "velmora: " + file.string() + ":" + std::to_string(number) +
                    ": expected KEY=VALUE, got \"" + t + "\"";
            return false;
        }
        read[trim(t.substr(0, eq))] = trim(t.substr(eq + 1));
    }
    // Values from the file replace those already set; a key repeated in the file keeps its last
    // value.
    for (auto& [k, v] : read) values_[k] = v;
    return true;
}

}  // namespace vel
