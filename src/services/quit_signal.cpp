#include "services/quit_signal.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace vel {

namespace {

volatile std::sig_atomic_t g_signal = 0;
bool g_installed = false;

extern "C" void onQuitSignal(int sig) {
    g_signal = sig;  // async-signal-safe: nothing else happens here
}

}  // namespace

void installQuitSignals() {
    if (g_installed) return;
    g_installed = true;
    struct sigaction sa = {};
    sa.sa_handler = onQuitSignal;
    sigemptyset(&sa.sa_mask);
    // The first signal asks politely; the handler then falls back to the default, so a second one ends a
    // process that does not answer any more.
    sa.sa_flags = SA_RESETHAND | SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        // A signal ignored by whoever started us (nohup, a background job) stays ignored.
        struct sigaction old = {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
}

bool quitSignalled() {
    return g_signal != 0;
}

int quitSignal() {
    return g_signal;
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

void clearQuitSignal() {
    g_signal = 0;
}

}  // namespace vel
