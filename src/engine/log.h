// The game's log: one line at a time, the last one kept for scripts.
#pragma once

#include <string>

namespace vel {

class Log {
  public:
    // Writes a line to standard error (unless quiet) and keeps it as the last line.
    void line(const std::string& text);
    const std::string& last() const { return last_; }
    bool quiet = false;

  private:
    std::string last_;
};

}  // namespace vel
