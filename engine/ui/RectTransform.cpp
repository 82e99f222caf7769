/*
 * Derives rectangles and positions from anchors, pivot, sizeDelta and anchoredPosition. Sizes are
 * computed on request by walking up the parents and are not cached here. Positions reach the
 * Transform only through the apply methods, which the world-space queries call first. The sizing
 * methods change fields alone, so the Transform keeps its old position until the next apply.
 */
#include "engine/ui/RectTransform.h"

#include "engine/ui/Canvas.h"

namespace engine {

RectTransform* RectTransform::parentRect() const {
    Transform* p = transform().parent();
    return p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

// A root canvas takes its size from the canvas and ignores its anchors; without a parent
// rectangle, sizeDelta is the whole size. Under a parent 200 wide, anchors 0.25 to 0.75 and
// sizeDelta 20 give 120, and pivot 0.5 puts the left edge at -60.
Rect RectTransform::rect() const {
    Vec2 s;
    const Canvas* canvas = gameObject().GetComponent<Canvas>();
    RectTransform* parent = parentRect();
    if (canvas && canvas->isRootCanvas()) {
        s = canvas->canvasSize();
    } else if (parent) {
        Vec2 ps = parent->size();
        s = {ps.x * (anchorMax.x - anchorMin.x) + sizeDelta.x, ps.y * (anchorMax.y - anchorMin.y) + sizeDelta.y};
    } else {
        s = sizeDelta;
    }
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Vec2 RectTransform::LocalPivotPosition() const {
    RectTransform* parent = parentRect();
    if (!parent) return anchoredPosition;
    Rect pr = parent->rect();
    float ax = LerpF(anchorMin.x, anchorMax.x, pivot.x), ay = LerpF(anchorMin.y, anchorMax.y, pivot.y);
    return {pr.x + pr.width * ax + anchoredPosition.x, pr.y + pr.height * ay + anchoredPosition.y};
}

void RectTransform::ApplyChain() {
    if (RectTransform* p = parentRect()) p->ApplyChain();
    ApplyLocal();
}

void RectTransform::ApplyLocal() {
    Canvas* canvas = gameObject().GetComponent<Canvas>();
    if (canvas && canvas->isRootCanvas()) {
        canvas->PlaceRoot();
        return;
    }
    // Without a parent rectangle the Transform keeps the position it already has.
    if (!parentRect()) return;
    Vec2 lp = LocalPivotPosition();
    Vec3 cur = transform().localPosition();
    transform().SetLocalPosition({lp.x, lp.y, cur.z});
}

void RectTransform::GetLocalCorners(Vec3 out[4]) const {
    Rect r = rect();
    out[0] = {r.xMin(), r.yMin(), 0};
    out[1] = {r.xMin(), r.yMax(), 0};
    out[2] = {r.xMax(), r.yMax(), 0};
    out[3] = {r.xMax(), r.yMin(), 0};
}

void RectTransform::GetWorldCorners(Vec3 out[4]) {
    ApplyChain();
    GetLocalCorners(out);
    Mat4 m = transform().localToWorldMatrix();
    for (int i = 0; i < 4; ++i) out[i] = m.MultiplyPoint(out[i]);
}

bool RectTransform::ContainsWorldPoint(Vec2 p) {
    ApplyChain();
    // Testing in local space makes the check hold for rotated and scaled rectangles. Points on the
    // edges count as inside.
    Vec3 local = transform().localToWorldMatrix().Inverse().MultiplyPoint({p.x, p.y, 0});
    Rect r = rect();
    return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float s) {
    RectTransform* parent = parentRect();
    Vec2 ps = parent ? parent->size() : Vec2{};
    // Solves the size formula for sizeDelta: for size 120 under a parent 200 wide with an anchor
    // span of 0.5, it becomes 20.
    if (axis == 0) sizeDelta.x = s - ps.x * (anchorMax.x - anchorMin.x);
    else sizeDelta.y = s - ps.y * (anchorMax.y - anchorMin.y);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float s) {
    int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    bool end = edge == Edge::Top || edge == Edge::Right;
    float a = end ? 1.0f : 0.0f;
    if (axis == 0) {
        anchorMin.x = anchorMax.x = a;
        sizeDelta.x = s;
        // For the right edge, inset 10, size 40 and pivot 0.5 put the pivot at -30 from that edge.
        anchoredPosition.x = end ? -inset - s * (1 - pivot.x) : inset + s * pivot.x;
    } else {
        anchorMin.y = anchorMax.y = a;
        sizeDelta.y = s;
        anchoredPosition.y = end ? -inset - s * (1 - pivot.y) : inset + s * pivot.y;
    }
}

void RectTransform::Stretch(Vec4 m) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    // Left 10 and right 30 with pivot 0.5 give a sizeDelta of -40 and an anchored x of -10.
    sizeDelta = {-(m.x + m.z), -(m.y + m.w)};
    // The pivot point of the inset rectangle moves by the margins weighted by the pivot.
    anchoredPosition = {m.x * (1 - pivot.x) - m.z * pivot.x, m.y * (1 - pivot.y) - m.w * pivot.y};
}

}  // namespace engine
