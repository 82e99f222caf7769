/*
 * Fits canvases to the screen. A scaler turns the screen size in pixels into a scale factor, the
 * canvas size is the screen divided by that factor, and placing a root writes both into its
 * transform. Group effects are folded together on a walk up the parents. Nothing is cached here,
 * so each call sees the current screen and components.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/Screen.h"
#include "engine/ui/RectTransform.h"

namespace engine {

Vec2 Canvas::ScreenSize() {
    return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

bool Canvas::isRootCanvas() const {
    for (Transform* p = transform().parent(); p; p = p->parent())
        if (p->gameObject().GetComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    for (Transform* p = transform().parent(); p; p = p->parent())
        if (Canvas* c = p->gameObject().GetComponent<Canvas>()) root = c;
    return root;
}

float Canvas::scaleFactor() const {
    const CanvasScaler* s = gameObject().GetComponent<CanvasScaler>();
    float f = s ? s->ComputeScale(ScreenSize()) : 1.0f;
    // A factor of zero, below zero or NaN fails this comparison and becomes 1, because canvasSize
    // divides by the result.
    return f > 1e-6f ? f : 1.0f;
}

Vec2 Canvas::canvasSize() const {
    Vec2 s = ScreenSize();
    float f = scaleFactor();
    return {s.x / f, s.y / f};
}

void Canvas::PlaceRoot() {
    Vec2 s = ScreenSize();
    float f = scaleFactor();
    if (auto* rt = gameObject().GetComponent<RectTransform>()) {
        rt->pivot = {0.5f, 0.5f};
        rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
        rt->anchoredPosition = {0, 0};
        Vec2 cs = canvasSize();
        rt->sizeDelta = cs;
    }
    transform().SetLocalRotation(Quat::Identity());
    transform().SetLocalScale({f, f, 1});
    transform().SetPosition({s.x / 2, s.y / 2, 0});
}

float CanvasScaler::ComputeScale(Vec2 screen) const {
    if (uiScaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    float lw = std::log2(screen.x / referenceResolution.x), lh = std::log2(screen.y / referenceResolution.y);
    // Blending logarithms lets opposite ratios cancel: twice the reference width and half its
    // height at match 0.5 give 1 and -1, so the scale is 1.
    return std::exp2(LerpF(lw, lh, Clamp01(matchWidthOrHeight)));
}

CanvasGroup::Effect CanvasGroup::For(const GameObject& go) {
    Effect e;
    for (const Transform* t = &go.transform(); t; t = t->parent()) {
        const CanvasGroup* g = t->gameObject().GetComponent<CanvasGroup>();
        if (!g || !g->enabled()) continue;
        e.alpha *= g->alpha;
        e.interactable = e.interactable && g->interactable;
        e.blocksRaycasts = e.blocksRaycasts && g->blocksRaycasts;
        // The group with the flag has already been counted; only the groups above it are left out.
        if (g->ignoreParentGroups) break;
    }
    return e;
}

}  // namespace engine
