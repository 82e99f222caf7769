/*
 * Reads and writes RectTransform geometry and sets up radial image fills. The size setters write
 * sizeDelta and return the same rectangle so calls can be chained; overloads taking a graphic
 * first pass through Rect, which throws instead of returning null. The pivot and anchor
 * classifiers name a position by exact comparison, and Gauge uses the pivot ones to choose its
 * axis.
 */
#include "framework/ui/UIExtensions.h"

#include <stdexcept>

namespace zk {

engine::RectTransform& UIExtensions::Rect(engine::Graphic& g) {
    engine::RectTransform* r = g.rectTransform();
    if (!r) throw std::logic_error("UI graphic \"" + g.gameObject().name() + "\" has no RectTransform");
    return *r;
}

engine::RectTransform& UIExtensions::SetDeltaWidth(engine::RectTransform& r, float width) {
    r.sizeDelta = {width, r.sizeDelta.y};
    return r;
}
engine::RectTransform& UIExtensions::SetDeltaHeight(engine::RectTransform& r, float height) {
    r.sizeDelta = {r.sizeDelta.x, height};
    return r;
}
engine::RectTransform& UIExtensions::SetDeltaSize(engine::RectTransform& r, float width, float height) {
    r.sizeDelta = {width, height};
    return r;
}
engine::RectTransform& UIExtensions::SetDeltaSize(engine::RectTransform& r, engine::Vec2 size) {
    r.sizeDelta = size;
    return r;
}

// Takes the smallest and largest x and y over the four corners, because turning a rectangle
// changes which corner is lowest or leftmost: a 2 by 2 square turned 45 degrees yields a box about
// 2.83 wide.
engine::Rect UIExtensions::GetWorldRect(engine::RectTransform& r) {
    engine::Vec3 c[4];
    r.GetWorldCorners(c);
    float x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x}), x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
    float y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y}), y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
    return {x0, y0, x1 - x0, y1 - y0};
}

UIExtensions::HorizontalEdge UIExtensions::GetHorizontalPivot(const engine::RectTransform& r) {
    float x = r.pivot.x;
    // Compared without tolerance: a pivot of 0.01 is Custom, which Gauge does not treat as a left
    // edge.
    if (x == 0) return HorizontalEdge::Left;
    if (x == 0.5f) return HorizontalEdge::Center;
    if (x == 1) return HorizontalEdge::Right;
    return HorizontalEdge::Custom;
}

UIExtensions::VerticalEdge UIExtensions::GetVerticalPivot(const engine::RectTransform& r) {
    // As the framework has always classified it: 0 maps to the first edge, Top.
    float y = r.pivot.y;
    if (y == 0) return VerticalEdge::Top;
    if (y == 0.5f) return VerticalEdge::Middle;
    if (y == 1) return VerticalEdge::Bottom;
    return VerticalEdge::Custom;
}

UIExtensions::HorizontalEdge UIExtensions::GetHorizontalAnchor(const engine::RectTransform& r) {
    float a = r.anchorMin.x, b = r.anchorMax.x;
    // Both anchors have to match a pattern: 0 and 1 give Stretch, while 0 and 0.5 give Custom.
    if (a == 0 && b == 0) return HorizontalEdge::Left;
    if (a == 0.5f && b == 0.5f) return HorizontalEdge::Center;
    if (a == 1 && b == 1) return HorizontalEdge::Right;
    if (a == 0 && b == 1) return HorizontalEdge::Stretch;
    return HorizontalEdge::Custom;
}

UIExtensions::VerticalEdge UIExtensions::GetVerticalAnchor(const engine::RectTransform& r) {
    float a = r.anchorMin.y, b = r.anchorMax.y;
    if (a == 0 && b == 0) return VerticalEdge::Top;
    if (a == 0.5f && b == 0.5f) return VerticalEdge::Middle;
    if (a == 1 && b == 1) return VerticalEdge::Bottom;
    if (a == 0 && b == 1) return VerticalEdge::Stretch;
    return VerticalEdge::Custom;
}

void UIExtensions::CutOffRadial360Top(engine::Image& image, float ratio) {
    image.type = engine::ImageType::Filled;
    image.fillMethod = engine::FillMethod::Radial360;
    image.fillOrigin = FillOriginRadial360Top;
    image.fillAmount = engine::Clamp01(ratio);
    image.fillClockwise = true;
    image.transform().SetLocalRotation(engine::Quat::Identity());
}

void UIExtensions::CutOffRadial360Centerized(engine::Image& image, float ratio) {
    // Runs first because it resets the rotation that is set below. For ratio 0.25 the 90-degree
    // sector starts at the top and is turned back by 45, so it spans 45 degrees to either side.
    CutOffRadial360Top(image, ratio);
    // Positive turns about the view axis are counter-clockwise on screen: back by half the sector.
    image.transform().SetLocalEulerAngles({0, 0, engine::Clamp01(ratio) * 180.0f});
}

}  // namespace zk
