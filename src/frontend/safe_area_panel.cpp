/*
 * Turns the safe area into anchor fractions of the screen, once in Awake and then through the
 * shared callback list while the panel is enabled.
 */
#include "frontend/safe_area_panel.h"

#include "frontend/safe_area_detection.h"
#include "runtime/engine.h"

namespace vel {

void SafeAreaPanel::Awake() {
    _rectTransform = &entity().rect;
    RefreshPanel(engine().screen.safeArea);
}

void SafeAreaPanel::OnEnable() {
    SafeAreaDetection::OnSafeAreaChanged +=
        SafeAreaDetection::SafeAreaChanged::bind<&SafeAreaPanel::RefreshPanel>(this);
}

void SafeAreaPanel::OnDisable() {
    // This newly bound callback equals the one OnEnable added, because target and method match.
    SafeAreaDetection::OnSafeAreaChanged -=
        SafeAreaDetection::SafeAreaChanged::bind<&SafeAreaPanel::RefreshPanel>(this);
}

void SafeAreaPanel::RefreshPanel(Rect safeArea) {
    const float w = static_cast<float>(engine().screen.width);
    const float h = static_cast<float>(engine().screen.height);
    // A screen without size (a minimised window) has no meaningful fractions; keep the last fit.
    if (!_rectTransform || w <= 0 || h <= 0) return;
    // On a screen 2000 high, a safe area at y 100 with height 1800 gives vertical anchors 0.05 and
    // 0.95.
    _rectTransform->anchorMin = {safeArea.x / w, safeArea.y / h};
    _rectTransform->anchorMax = {(safeArea.x + safeArea.width) / w, (safeArea.y + safeArea.height) / h};
}

}  // namespace vel
