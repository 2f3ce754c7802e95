// Termination requests from outside the game (SIGTERM, SIGINT, SIGHUP): the handler only raises a flag,
// and every loop of the game checks it once per frame and ends the way a quit does, so the save is
// flushed and scratch folders go.
#pragma once

namespace vel {

// Installs the handlers (once per process; later calls do nothing). A second signal of the same kind
// ends the process at once, for a game that no longer answers.
void installQuitSignals();
// True once a termination signal arrived.
bool quitSignalled();
// The signal that arrived (0: none).
int quitSignal();
// "SIGTERM", "SIGINT", "SIGHUP" (or "signal N").
const char* quitSignalName(int signal);
// Forgets a signal that arrived (tests).
void clearQuitSignal();

}  // namespace vel
