#include "game/notification_slide.h"

#include <algorithm>

#include "engine/entity.h"
#include "runtime/engine.h"

namespace vel {

void NotificationSlide::OnEnable() {
    t_ = 0;
    entity().rect.anchoredPosition.y = hiddenY;
}

void NotificationSlide::Update() {
    // Real time: the box also moves on the pause and game-over screens.
    t_ += engine().time.unscaledDeltaTime;
    float y;
    if (t_ < inSeconds) {
        const float k = t_ / inSeconds;
        y = hiddenY + (shownY - hiddenY) * (1 - (1 - k) * (1 - k));
    } else if (t_ < inSeconds + holdSeconds) {
        y = shownY;
    } else {
        const float k = std::min(1.0f, (t_ - inSeconds - holdSeconds) / outSeconds);
        y = shownY + (hiddenY - shownY) * k * k;
    }
    entity().rect.anchoredPosition.y = y;
}

void NotificationSlide::describe(Describer& d) {
    d.field("inSeconds", inSeconds);
    d.field("holdSeconds", holdSeconds);
    d.field("outSeconds", outSeconds);
}

}  // namespace vel
