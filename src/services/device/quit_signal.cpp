#include "services/device/quit_signal.h"

#include <signal.h>

#include <atomic>
#include <initializer_list>

namespace vel {

namespace {

// 0: nobody asked; kGameQuit: the game did; above 0: the signal that did.
constexpr int kGameQuit = -1;
std::atomic<int> g_quit{0};
static_assert(std::atomic<int>::is_always_lock_free, "the quit request is set from a signal handler");
std::atomic<bool> g_installed{false};

extern "C" void onQuitSignal(int sig) {
    g_quit.store(sig, std::memory_order_relaxed);  // async-signal-safe: a lock-free store, nothing else
}

}  // namespace

void installQuitSignals() {
    if (g_installed.exchange(true)) return;
    struct sigaction sa = {};
    sa.sa_handler = onQuitSignal;
    sigemptyset(&sa.sa_mask);
    // The first signal asks politely; the handler then falls back to the default, so a second one ends a
    // process that does not answer any more. No SA_RESTART: a read blocked on a silent pipe returns
    // (EINTR) and the reader sees the request, instead of waiting on for input that never comes.
    sa.sa_flags = SA_RESETHAND;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        // A signal ignored by whoever started us (nohup, a background job) stays ignored.
        struct sigaction old = {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

void requestQuit() {
    int none = 0;
    g_quit.compare_exchange_strong(none, kGameQuit, std::memory_order_relaxed);
}

bool quitRequested() {
    return g_quit.load(std::memory_order_relaxed) != 0;
}

int quitSignal() {
    const int q = g_quit.load(std::memory_order_relaxed);
    return q > 0 ? q : 0;
}

const char* quitSignalName(int sig) {
    switch (sig) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
    }
}

void forgetGameQuit() {
    int game = kGameQuit;
    g_quit.compare_exchange_strong(game, 0, std::memory_order_relaxed);
}

}  // namespace vel
