#include "game/panel_arrival.h"

#include <algorithm>

#include "engine/entity.h"
#include "runtime/engine.h"

namespace vel {

void PanelArrival::OnEnable() {
    t_ = 0;
    gentle_ = engine().haptics.reducedMotion;
    place();
}

void PanelArrival::Update() {
    // Real time: an ad over the game-over panel stops the world, not the panel's arrival.
    t_ += engine().time.unscaledDeltaTime;
    place();
}

void PanelArrival::place() {
    const float k = std::clamp((t_ - holdSeconds) / std::max(slideSeconds, 1e-3f), 0.0f, 1.0f);
    const float eased = 1 - (1 - k) * (1 - k) * (1 - k);  // fast out, settling into place
    float y = 0;
    if (gentle_)
        y = t_ < holdSeconds ? below : 0;
    else
        y = below * (1 - eased);
    entity().rect.anchoredPosition.y = y;
    if (Image* b = backdrop.get()) b->color.a = backdropAlpha * k;
}

void PanelArrival::describe(Describer& d) {
    d.field("holdSeconds", holdSeconds);
    d.field("slideSeconds", slideSeconds);
    d.field("below", below);
    d.field("backdrop", backdrop);
    d.field("backdropAlpha", backdropAlpha);
    // Shown, not kept: how far the panel still is from its place (canvas units), and how far along its
    // way up it is (0 while the crash is shown alone, 1 once in place).
    float offset = entity().rect.anchoredPosition.y;
    d.field("offset", offset);
    float progress = std::clamp((t_ - holdSeconds) / std::max(slideSeconds, 1e-3f), 0.0f, 1.0f);
    d.field("progress", progress);
}

}  // namespace vel
