// Text settings of the game (ad-service game identifier, social-page link, …): defaults supplied by the
// game, overridden by a settings file (KEY=VALUE lines) and by the command line.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace vel {

class Settings {
  public:
    // The value of `key`, or `def` when not set.
    std::string get(const std::string& key, const std::string& def = "") const;
    void set(const std::string& key, const std::string& value) { values_[key] = value; }
    // Reads KEY=VALUE lines (# comments, blank lines ignored). A missing file is fine; a malformed line
    // fills `error` with FILE:LINE and what is wrong, and nothing of the file is applied.
    bool loadFile(const std::filesystem::path& file, std::string& error);
    const std::map<std::string, std::string>& values() const { return values_; }

  private:
    std::map<std::string, std::string> values_;
};

}  // namespace vel
