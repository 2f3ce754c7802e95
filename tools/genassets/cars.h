// Cars: the player's catalogue and the traffic.
#pragma once

#include "output.h"
#include "shapes.h"

namespace gen {

// Writes every car sprite (player cars nose up, traffic turned to face down the screen).
void genCars(Output& out, const Font& font);

}  // namespace gen
