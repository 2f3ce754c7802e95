/*
 * Passes links, shared texts and run codes to the platform's callbacks, keeping the latest of each
 * and falling back to a fixed answer where no callback is set.
 */
#include "services/device/screen.h"

namespace vel {

bool isSafeHttpsLink(const std::string& url) {
    static const std::string scheme = "https://";
    if (url.size() <= scheme.size() || url.compare(0, scheme.size(), scheme) != 0) return false;
    for (unsigned char ch : url)
        if (ch <= 0x20 || ch >= 0x7f || ch == '"' || ch == '\'' || ch == '`' || ch == '\\' || ch == '<' ||
            ch == '>')
            return false;
    return true;
}

ShareOutcome Application::share(const std::string& text) {
    lastShared = text;
    shareOutcome = sharer ? sharer(text) : ShareOutcome::kCopied;
    return shareOutcome;
}

bool Application::openRun(const std::string& code) {
    lastOpenedRun = code;
    return runOpener ? runOpener(code) : true;
}

bool Application::openURL(const std::string& url) {
    if (!isSafeHttpsLink(url)) return false;
    // Kept even if the opener then refuses it; a malformed link never gets here.
    lastOpenedLink = url;
    return linkOpener ? linkOpener(url) : true;
}

}  // namespace vel
