/*
 * Compares the screen's safe area with the last one seen once per frame and, when one of its four
 * numbers differs, stores it and passes it to the shared subscriber list.
 */
#include "frontend/safe_area_detection.h"

#include <algorithm>

#include "runtime/engine.h"

namespace vel {

void SafeAreaDetection::SafeAreaChanged::unsubscribe(const Callback& cb) {
    auto it = std::find(list_.rbegin(), list_.rend(), cb);
    // The base() of a reverse iterator points one element past its own, so next() comes first and
    // the match itself is erased.
    if (it != list_.rend()) list_.erase(std::next(it).base());
}

void SafeAreaDetection::SafeAreaChanged::invoke(Rect safeArea) const {
    // A copy: a callback may subscribe or unsubscribe on the way.
    const std::vector<Callback> callbacks = list_;
    for (const Callback& cb : callbacks)
        if (Component* c = cb.target.get()) cb.call(*c, safeArea);
}

void SafeAreaDetection::Awake() {
    _safeArea = engine().screen.safeArea;
}

void SafeAreaDetection::Update() {
    const Rect now = engine().screen.safeArea;
    if (now.x == _safeArea.x && now.y == _safeArea.y && now.width == _safeArea.width &&
        now.height == _safeArea.height)
        return;
    _safeArea = now;
    if (OnSafeAreaChanged.hasSubscribers()) OnSafeAreaChanged.invoke(now);
}

}  // namespace vel
