// Command line of the velmora executable.
#pragma once

#include <string>

namespace vel {
// Parses the command line and runs the player, the scenario driver or the autopilot; returns the exit code.
int runMain(int argc, char** argv);
// Checks a command line without running anything: empty when it is usable, else the line runMain would
// print.
std::string checkCommandLine(int argc, char** argv);
}  // namespace vel
