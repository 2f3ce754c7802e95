// Lays the children of a horizontal scroll view's content out in one row in sibling order, scrolls the
// row to the view's normalised position (fingers drag the view through the engine's UI pointer).
#pragma once

#include "engine/component.h"
#include "services/scene/ui.h"

namespace vel {

class ScrollRow : public Behaviour {
    VEL_COMPONENT(ScrollRow)
  public:
    float itemWidth = 600;  // canvas units per child
    float spacing = 40;     // between two children
    // Before the first card and after the last; more when the view is wider, so that both can be centred.
    float padding = 40;
    // How fast a flung row slows down (per second): it comes to rest about speed / flingDecay units
    // from where the finger let go, on the card nearest to that.
    float flingDecay = 6;
    // The row's speed when the finger let go (content units per second, positive to the right end).
    float velocity = 0;

    void Update() override;
    void describe(Describer& d) override;

  private:
    void settle(ScrollRect& view, float range, float viewWidth, int count);
    float snapPoint(float offset, float range, float viewWidth, int count) const;

    float lastOffset_ = 0;
    float target_ = -1;  // the offset the fling comes to rest at; -1 until chosen
    bool flinging_ = false;
    bool settled_ = true;
};

}  // namespace vel
