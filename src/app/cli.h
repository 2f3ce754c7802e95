// Command line of the velmora executable.
#pragma once

namespace vel {
// Parses the command line and runs the player, the scenario driver or the autopilot; returns the exit code.
int runMain(int argc, char** argv);
}  // namespace vel
