// Lays the children of a horizontal scroll view's content out in one row in sibling order, scrolls the
// row to the view's normalised position (fingers drag the view through the engine's UI pointer).
#pragma once

#include "platform/component.h"

namespace vel {

class ScrollRow : public Behaviour {
    VEL_COMPONENT(ScrollRow)
  public:
    float itemWidth = 600;  // canvas units per child
    float spacing = 40;     // between two children
    float padding = 40;     // before the first and after the last

    void Update() override;
    void describe(Describer& d) override;
};

}  // namespace vel
