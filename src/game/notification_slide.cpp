/*
 * Slides the unlock box in, holds it and slides it out again, once for each window the stored
 * total enters. GameUIManager keeps enabling the box while the total is in a window, so window_
 * remembers the one already handled and parked_ keeps the box hidden but active until the total
 * leaves it.
 */
#include "game/notification_slide.h"

#include <algorithm>

#include "engine/entity.h"
#include "game/game_ui_manager.h"
#include "runtime/engine.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {

void NotificationSlide::OnEnable() {
    t_ = 0;
    entity().rect.anchoredPosition.y = hiddenY;
    const int window = notificationWindowOf(prefGet(keys::alltotality));
    parked_ = window >= 0 && window == window_;
    if (!parked_) window_ = window;
}

void NotificationSlide::Update() {
    if (parked_) {
        // Leaving the window forgets it and switches the box off, so the next enabling can slide
        // again.
        if (notificationWindowOf(prefGet(keys::alltotality)) != window_) {
            window_ = -1;
            entity().setActive(false);
        }
        return;
    }
    // Real time: the box also moves on the pause and game-over screens.
    t_ += engine().time.unscaledDeltaTime;
    if (t_ >= inSeconds + holdSeconds + outSeconds) {
        entity().rect.anchoredPosition.y = hiddenY;
        entity().setActive(false);
        return;
    }
    float y;
    if (t_ < inSeconds) {
        const float k = t_ / inSeconds;
        // Fast at first, then slowing: halfway through the time the box has covered 75% of the
        // way.
        y = hiddenY + (shownY - hiddenY) * (1 - (1 - k) * (1 - k));
    } else if (t_ < inSeconds + holdSeconds) {
        y = shownY;
    } else {
        const float k = std::min(1.0f, (t_ - inSeconds - holdSeconds) / outSeconds);
        // The reverse, slow at first: at half time only 25% of the way back is done.
        y = shownY + (hiddenY - shownY) * k * k;
    }
    entity().rect.anchoredPosition.y = y;
}

void NotificationSlide::describe(Describer& d) {
    d.field("inSeconds", inSeconds);
    d.field("holdSeconds", holdSeconds);
    d.field("outSeconds", outSeconds);
    // Shown, not kept: where the box is now (anchored y).
    float y = entity().rect.anchoredPosition.y;
    d.field("y", y);
}

}  // namespace vel
