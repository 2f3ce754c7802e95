// Dark plates behind readouts that lie over busy art: the HUD's score, multiplier, timer bars and rocket
// count over passing cars, the menu's ad message over the road. A plate shows while what it backs is
// shown; one that backs a label widens with the label's text. The HUD's plates live outside the
// readouts' own panels: those reorder their children (a bar moved to the front), and a plate must always
// stay behind.
#pragma once

#include <vector>

#include "engine/component.h"
#include "services/scene/ui.h"

namespace vel {

class BackingPlates : public Behaviour {
    VEL_COMPONENT(BackingPlates)
  public:
    struct Plate {
        Handle<Image> plate;
        Handle<Entity> backs;  // shown while this is shown
        Handle<Text> label;    // when set: the plate is hidden while it is empty and fits its width
        float minWidth = 0;    // canvas units
        float padding = 60;    // added to the label's estimated width
    };
    std::vector<Plate> plates;

    // Runs after the HUD's own steps (the component is made after them), so a plate follows in the
    // same frame.
    void Update() override;
    void describe(Describer& d) override;
};

}  // namespace vel
