// The rocket, pickups and icons, the shield orb, the explosion frames, the road tile and the roadside.
#pragma once

#include "output.h"
#include "raster.h"
#include "shapes.h"

namespace gen {

// Rocket with its nose along -y in local space (sprite 48x160: body 10..118, flame below);
// placed at `at` (the local point (24,80)), turned by `ang` and scaled by `sc`.
void drawRocket(Canvas& cv, V2 at, float ang, float sc, bool flame);
void genRocket(Output& out);
Poly shieldPoly(V2 c, float s);
void genPickups(Output& out, const Font& font);
void genShieldOrb(Output& out);
void genGhostMarks(Output& out, const Font& font);
void genExplosions(Output& out);
void genRoad(Output& out);
void genRoadside(Output& out);

}  // namespace gen
