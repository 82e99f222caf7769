/*
 * Awake captures the authored rectangle before the first Apply can overwrite it, and Update then
 * compares the screen's format with the one last applied, so the rectangle is written only on a
 * change.
 */
#include "framework/ui/ScreenFormatLayout.h"

#include "framework/ui/ScreenUtility.h"

namespace zk {

ScreenFormatLayout::Placement ScreenFormatLayout::Of(const engine::RectTransform& r) {
    return {r.anchorMin, r.anchorMax, r.pivot, r.anchoredPosition, r.sizeDelta};
}

void ScreenFormatLayout::Put(engine::RectTransform& r, const Placement& p) {
    r.anchorMin = p.anchorMin;
    r.anchorMax = p.anchorMax;
    r.pivot = p.pivot;
    r.anchoredPosition = p.anchoredPosition;
    r.sizeDelta = p.sizeDelta;
}

void ScreenFormatLayout::Awake() {
    // The rectangle as content placed it is the portrait placement.
    if (auto* r = GetComponent<engine::RectTransform>()) {
        portrait_ = Of(*r);
        placed_ = true;
    }
    Apply();
}

void ScreenFormatLayout::Update() {
    // While nothing has been applied, applied_ is -1 and matches neither format, so Apply is tried
    // again each frame.
    if (applied_ != (ScreenUtility::IsLandscape() ? 1 : 0)) Apply();
}

void ScreenFormatLayout::Apply() {
    auto* r = GetComponent<engine::RectTransform>();
    // Without a captured placement, portrait_ holds only defaults, which must not be written to a
    // rectangle.
    if (!r || !placed_) return;
    const bool wide = ScreenUtility::IsLandscape();
    Put(*r, wide ? landscape : portrait_);
    applied_ = wide ? 1 : 0;
}

}  // namespace zk
