// The one quit request of the process. Two things raise it: the game's own quit (the menu's Yes) and a
// termination signal from outside (SIGTERM, SIGINT, SIGHUP). It is one lock-free atomic, so a signal
// handler may set it and any thread may read it; every loop of the game checks it once per frame and
// ends the way a quit does, so the save is flushed and scratch folders go.
#pragma once

namespace vel {

// Installs the handlers (once per process; later calls do nothing). A blocking call in progress is
// interrupted rather than restarted, so a game waiting for input notices at once. A second signal of the
// same kind ends the process at once, for a game that no longer answers. SIGPIPE is ignored: writing to
// a closed output is an error the game reports, not its end.
void installQuitSignals();
// The game asks to quit (does nothing once a signal asked).
void requestQuit();
// True once the game or a signal asked to quit.
bool quitRequested();
// The signal that asked to quit (0: none; the game's own quit is not a signal).
int quitSignal();
// True once a termination signal arrived.
inline bool quitSignalled() {
    return quitSignal() != 0;
}
// "SIGTERM", "SIGINT", "SIGHUP" (or "a signal").
const char* quitSignalName(int signal);
// A new game starts without its predecessor's quit (a game in the same process, as the tests run them).
// A signal is never forgotten: it ends the process.
void forgetGameQuit();

}  // namespace vel
