// Start-up shared by every way of running the game (player, scenario driver, autopilot, tests).
#pragma once

namespace vel {
// Registers the scenes and the statics that tools can reach by name (idempotent).
void registerGame();
}  // namespace vel
