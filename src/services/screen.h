// Screen and application services: screen size and safe area, frame rate, sleep, version, links, quit.
#pragma once

#include <functional>
#include <string>

#include "engine/math.h"
#include "services/quit_signal.h"

namespace vel {

class Screen {
  public:
    int width = 1080;
    int height = 1920;
    // The rectangle free for content, in pixels (origin lower-left).
    Rect safeArea{0, 0, 1080, 1920};
    // True: the screen never dims while the game runs.
    bool neverSleep = false;
};

class Application {
  public:
    // A new game has not asked to quit, whatever a game before it in this process did.
    Application() { forgetGameQuit(); }
    // Frames per second the game asks for (the player paces to it).
    int targetFrameRate = 60;
    // "1.0.0"-style version string.
    std::string version = VELMORA_VERSION;
    // How links are opened (the player sets a real opener); returns false when refused.
    std::function<bool(const std::string&)> linkOpener;
    std::string lastOpenedLink;

    // Opens an https:// address with the platform's link opener; anything else is refused.
    bool openURL(const std::string& url);
    // Asks the game to end: the one quit request the player's loop and a signal share.
    void quit() { requestQuit(); }
    bool quitRequested() const { return vel::quitRequested(); }
};

// True for a plain https:// address without spaces, quotes or control characters.
bool isSafeHttpsLink(const std::string& url);

}  // namespace vel
