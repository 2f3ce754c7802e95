// Screen and application services: screen size and safe area, frame rate, sleep, version, links, quit.
#pragma once

#include <functional>
#include <string>

#include "engine/math.h"
#include "services/device/quit_signal.h"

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

// What became of a text handed to the platform to share.
enum class ShareOutcome {
    kNone,     // nothing shared yet
    kPending,  // handed over; the platform settles it later (the browser's share sheet, its clipboard)
    kShared,   // the system's share sheet took it
    kCopied,   // it is on the clipboard
    kFailed,   // neither worked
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

    // How a text is shared (the player sets the platform's way: the share sheet of a phone's browser, the
    // clipboard elsewhere). Without one the text is kept in `lastShared`, the headless game's clipboard.
    std::function<ShareOutcome(const std::string&)> sharer;
    std::string lastShared;
    // The outcome of the last share; a pending one is settled by the platform through settleShare.
    ShareOutcome shareOutcome = ShareOutcome::kNone;
    ShareOutcome share(const std::string& text);
    void settleShare(ShareOutcome outcome) {
        if (shareOutcome == ShareOutcome::kPending) shareOutcome = outcome;
    }
    // Opens a run's code anew, as a link with it would open the game (the player starts its session again
    // after replaying it; the page reloads itself with the code in its address); false when refused.
    // Without one the code is kept in `lastOpenedRun`.
    std::function<bool(const std::string&)> runOpener;
    std::string lastOpenedRun;
    bool openRun(const std::string& code);
    // Reads a run's code from the clipboard and opens it; false when there is no clipboard to read.
    std::function<bool()> runPaster;
    bool pasteRun() { return runPaster && runPaster(); }
    // Set once the save is worth keeping (the player has finished a run): the browser is asked then not
    // to clear the game's storage on its own. Nothing else reads it.
    bool keepStorageWanted = false;
};

// True for a plain https:// address without spaces, quotes or control characters.
bool isSafeHttpsLink(const std::string& url);

}  // namespace vel
