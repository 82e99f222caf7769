/*
 * Scrolls content within a viewport by dragging, gliding or setting a normalised position. All
 * three go through MoveContent, which applies the axis switches and edge limits, moves the content
 * and raises the change event. Measurements are taken in the viewport's local space. A drag
 * records a velocity that LateUpdate spends once the drag ends.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/core/Time.h"

namespace engine {

RectTransform* ScrollRect::View() { return viewport ? viewport : GetComponent<RectTransform>(); }

// Two opposite corners are enough, and taking the minimum and absolute difference keeps the size
// positive if an axis is flipped.
bool ScrollRect::Bounds(Rect& c, Rect& v) {
    RectTransform* view = View();
    if (!content || !view) return false;
    Vec3 w[4];
    content->GetWorldCorners(w);
    Mat4 toView = view->transform().localToWorldMatrix().Inverse();
    Vec3 a = toView.MultiplyPoint(w[0]), b = toView.MultiplyPoint(w[2]);
    c = {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    v = view->rect();
    return true;
}

Vec2 ScrollRect::normalizedPosition() {
    Rect c, v;
    if (!Bounds(c, v)) return {0, 0};
    float rx = c.width - v.width, ry = c.height - v.height;
    // Content 300 wide starting at -50 in a viewport 100 wide starting at 0 gives 50 / 200 = 0.25.
    // An axis with nothing to scroll reports 0.
    float nx = rx > 1e-4f ? (v.xMin() - c.xMin()) / rx : 0;
    float ny = ry > 1e-4f ? (v.yMin() - c.yMin()) / ry : 0;
    return {nx, ny};
}

void ScrollRect::SetNormalizedPosition(Vec2 n) {
    Rect c, v;
    if (!Bounds(c, v)) return;
    Vec2 delta{0, 0};
    float rx = c.width - v.width, ry = c.height - v.height;
    if (rx > 0) delta.x = (v.xMin() - Clamp01(n.x) * rx) - c.xMin();
    if (ry > 0) delta.y = (v.yMin() - Clamp01(n.y) * ry) - c.yMin();
    MoveContent(delta);
}

void ScrollRect::MoveContent(Vec2 d) {
    Rect c, v;
    if (!Bounds(c, v)) return;
    if (!horizontal) d.x = 0;
    if (!vertical) d.y = 0;
    // Clamp so the content keeps covering the viewport (or stays at its start when smaller).
    // Clamp so the content keeps covering the viewport; content smaller than it stays put.
    auto clampAxis = [](float delta, float cMin, float cSize, float vMin, float vSize) {
        if (cSize <= vSize) return 0.0f;
        // With those same numbers, lo is -150 and hi is 50, so a delta of 80 is cut to 50.
        float lo = (vMin + vSize - cSize) - cMin;  // content's far edge at the viewport's
        float hi = vMin - cMin;                    // content's near edge at the viewport's
        return Clamp(delta, lo, hi);
    };
    d.x = clampAxis(d.x, c.xMin(), c.width, v.xMin(), v.width);
    d.y = clampAxis(d.y, c.yMin(), c.height, v.yMin(), v.height);
    if (d.x == 0 && d.y == 0) return;
    Vec2 before = normalizedPosition();
    RectTransform* view = View();
    Vec3 world = view->transform().localToWorldMatrix().MultiplyVector({d.x, d.y, 0});
    Transform* parent = content->transform().parent();
    // anchoredPosition is measured in the parent's space, so the delta goes there by way of world
    // space. MultiplyVector leaves out translation, as suits a direction.
    Vec3 local = parent ? parent->localToWorldMatrix().Inverse().MultiplyVector(world) : world;
    content->anchoredPosition = content->anchoredPosition + Vec2{local.x, local.y};
    content->ApplyChain();
    Vec2 after = normalizedPosition();
    if (!(before == after)) onValueChanged.Raise(after);
}

void ScrollRect::OnBeginDrag(PointerEventData&) {
    dragging_ = true;
    velocity_ = {0, 0};
}

void ScrollRect::OnDrag(PointerEventData& e) {
    RectTransform* view = View();
    if (!view) return;
    Vec3 d = view->transform().localToWorldMatrix().Inverse().MultiplyVector({e.delta.x, e.delta.y, 0});
    MoveContent({d.x, d.y});
    float dt = Time::unscaledDeltaTime();
    if (dt > 0) velocity_ = Vec2{d.x, d.y} / dt;
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::LateUpdate() {
    if (dragging_ || !inertia) return;
    // Below one unit per second on both axes the glide ends.
    if (std::fabs(velocity_.x) < 1 && std::fabs(velocity_.y) < 1) {
        velocity_ = {0, 0};
        return;
    }
    float dt = Time::unscaledDeltaTime();
    if (dt <= 0) return;
    // Raising the rate to dt makes the slowdown independent of frame rate: at 0.135, two
    // half-second steps each keep about 0.367, together 0.135.
    velocity_ = velocity_ * std::pow(decelerationRate, dt);
    Vec2 before = normalizedPosition();
    MoveContent(velocity_ * dt);
    // No movement means the content has reached its limits, so the remaining speed is dropped.
    if (before == normalizedPosition()) velocity_ = {0, 0};
}

}  // namespace engine
