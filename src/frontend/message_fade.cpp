/*
 * Holds, then fades linearly on unscaled time, so a time scale of 0 does not freeze the message.
 * The alphas are sampled on the first update past the hold, scaled down, and restored just before
 * the entity is deactivated.
 */
#include "frontend/message_fade.h"

#include <algorithm>

#include "engine/entity.h"
#include "runtime/engine.h"

namespace vel {

void MessageFade::OnEnable() {
    t_ = 0;
    // A plate left faded by the last showing comes back whole.
    if (Image* p = plate.get(); p && plateAlpha_ >= 0) p->color.a = plateAlpha_;
    textAlpha_ = -1;
}

void MessageFade::Update() {
    t_ += engine().time.unscaledDeltaTime;
    if (t_ < holdSeconds) return;
    Text* text = entity().getComponent<Text>();
    Image* p = plate.get();
    // A negative alpha means not sampled yet; the plate's is kept across showings, the text's is
    // taken afresh.
    if (textAlpha_ < 0) {
        textAlpha_ = text ? text->color.a : 1;
        if (p && plateAlpha_ < 0) plateAlpha_ = p->color.a;
    }
    // With a hold of 3 and a fade of 0.6, 3.15 seconds leaves 1 - 0.25 = 0.75 of the alpha. The
    // floor avoids a division by zero.
    const float left = 1 - std::clamp((t_ - holdSeconds) / std::max(fadeSeconds, 1e-3f), 0.0f, 1.0f);
    if (text) text->color.a = textAlpha_ * left;
    if (p && plateAlpha_ >= 0) p->color.a = plateAlpha_ * left;
    if (left <= 0) {
        if (text) text->color.a = textAlpha_;  // the next showing sets its own colour anyway
        if (p && plateAlpha_ >= 0) p->color.a = plateAlpha_;
        entity().setActive(false);
    }
}

void MessageFade::describe(Describer& d) {
    d.field("holdSeconds", holdSeconds);
    d.field("fadeSeconds", fadeSeconds);
    d.field("plate", plate);
}

}  // namespace vel
