// Text settings of the game (ad-service game identifier, social-page link, …): defaults supplied by the
// game, overridden by a settings file (KEY=VALUE lines) and by the command line.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class Settings {
  public:
    // A settings file larger than this is not one anybody wrote by hand; it is refused, not read.
    static constexpr size_t kMaxFileBytes = 1u << 20;
    // Bad lines reported one by one; the rest are counted in one more line.
    static constexpr size_t kMaxLineReports = 5;

    // The value of `key`, or `def` when not set.
    std::string get(const std::string& key, const std::string& def = "") const;
    void set(const std::string& key, const std::string& value) { values_[key] = value; }
    // Reads KEY=VALUE lines (# comments and blank lines ignored, spaces around key and value trimmed).
    // A missing file is fine. Nothing in the file stops the game: a malformed line is skipped, so that
    // setting keeps its default, and a file that is a folder, unreadable or too large is not used at all.
    // Returns one line per problem, naming the file (and the line), for the caller to print.
    std::vector<std::string> loadFile(const std::filesystem::path& file);
    // The text of a settings file `text` with `key` set to `value`: a line of the key replaced (its
    // repeats dropped), or one added; every other line, comments included, as it was.
    static std::string withValue(std::string_view text, std::string_view key, std::string_view value);
    const std::map<std::string, std::string>& values() const { return values_; }

  private:
    std::map<std::string, std::string> values_;
};

// `text` made safe to print on a terminal: control characters, backslashes, double quotes and bytes that
// are not UTF-8 are written as escapes (\n, \t, \\, \", \xNN), and at most `maxBytes` of it are shown.
std::string printable(std::string_view text, size_t maxBytes = 120);
// A path as every message shows it: printable(), whole (a path is never longer than the system allows).
std::string printablePath(std::string_view path);
// A path in double quotes, as every message shows it (printablePath() inside).
std::string quotedPath(const std::filesystem::path& path);

}  // namespace vel
