// Moves a roadside strip (lamps, trees) with the road: its texture follows the road's offset, a little
// faster for things that stand tall beside it, and stops when the road stops.
#pragma once

#include "engine/component.h"
#include "engine/entity.h"

namespace vel {

class RoadMove;

class RoadsideScroll : public Behaviour {
    VEL_COMPONENT(RoadsideScroll)
  public:
    // The road it goes with; while unset the strip stays still. Its own texture copies must be as
    // tall as the road's for the two to keep pace.
    Handle<RoadMove> road;
    // How much faster than the road surface it moves (1: with the surface).
    float parallax = 1;

    void Update() override;
    void describe(Describer& d) override;
};

}  // namespace vel
