// The one small line the player shows when its save could not be written: each distinct fault once, for
// a few seconds, at the bottom of the screen (the details are on stderr).
#pragma once

#include <string>

namespace vel::sdl {

class SaveNotice {
  public:
    static constexpr double kSeconds = 6;

    // Called each frame with the store's last write error (empty while saving works) and the time.
    void update(const std::string& writeError, double now) {
        if (!writeError.empty() && writeError != seen_) {
            seen_ = writeError;
            until_ = now + kSeconds;
            // The reason is the last part of the line ("...: No space left on device").
            const size_t cut = writeError.rfind(": ");
            text_ =
                "Progress not saved: " + (cut == std::string::npos ? writeError : writeError.substr(cut + 2));
        }
        if (writeError.empty()) seen_.clear();  // saving works again: a later fault is shown again
        if (now >= until_) text_.clear();
    }
    // What to show now; empty when nothing.
    const std::string& text() const { return text_; }

  private:
    std::string seen_;  // the fault shown last
    std::string text_;
    double until_ = 0;
};

}  // namespace vel::sdl
