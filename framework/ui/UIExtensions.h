#pragma once
// Operations on UI rectangles (sizes, size deltas, world rectangle, how pivots and anchors
// sit against the edges) and on filled images (radial cut-offs from the top). An operation
// on a graphic works on the graphic's rectangle.
#include "engine/ui/Graphic.h"

namespace zk {

class UIExtensions {
public:
    enum class HorizontalEdge : int { Custom = 0, Left = 1, Center = 2, Right = 3, Stretch = 4 };
    enum class VerticalEdge : int { Custom = 0, Top = 1, Middle = 2, Bottom = 3, Stretch = 4 };
    static constexpr int FillOriginRadial360Top = 2;

    static float GetWidth(engine::RectTransform& r) { return r.rect().width; }
    static float GetHeight(engine::RectTransform& r) { return r.rect().height; }
    static engine::Vec2 GetSize(engine::RectTransform& r) { return r.size(); }
    static float GetDeltaWidth(engine::RectTransform& r) { return r.sizeDelta.x; }
    static float GetDeltaHeight(engine::RectTransform& r) { return r.sizeDelta.y; }
    static engine::Vec2 GetDeltaSize(engine::RectTransform& r) { return r.sizeDelta; }
    static engine::RectTransform& SetDeltaWidth(engine::RectTransform& r, float width);
    static engine::RectTransform& SetDeltaHeight(engine::RectTransform& r, float height);
    static engine::RectTransform& SetDeltaSize(engine::RectTransform& r, float width, float height);
    static engine::RectTransform& SetDeltaSize(engine::RectTransform& r, engine::Vec2 size);

    // The same on a graphic's rectangle (a graphic without one is a programming error).
    static float GetWidth(engine::Graphic& g) { return GetWidth(Rect(g)); }
    static float GetHeight(engine::Graphic& g) { return GetHeight(Rect(g)); }
    static engine::Vec2 GetSize(engine::Graphic& g) { return GetSize(Rect(g)); }
    static float GetDeltaWidth(engine::Graphic& g) { return GetDeltaWidth(Rect(g)); }
    static float GetDeltaHeight(engine::Graphic& g) { return GetDeltaHeight(Rect(g)); }
    static engine::Vec2 GetDeltaSize(engine::Graphic& g) { return GetDeltaSize(Rect(g)); }
    static engine::RectTransform& SetDeltaWidth(engine::Graphic& g, float width) { return SetDeltaWidth(Rect(g), width); }
    static engine::RectTransform& SetDeltaHeight(engine::Graphic& g, float height) { return SetDeltaHeight(Rect(g), height); }
    // These two set both components (the framework's names for them).
    static engine::RectTransform& SetDeltaWidth(engine::Graphic& g, float width, float height) { return SetDeltaSize(Rect(g), width, height); }
    static engine::RectTransform& SetDeltaWidth(engine::Graphic& g, engine::Vec2 size) { return SetDeltaSize(Rect(g), size); }

    // The rectangle in world coordinates from its four world corners.
    static engine::Rect GetWorldRect(engine::RectTransform& r);
    static engine::Rect GetWorldRect(engine::Graphic& g) { return GetWorldRect(Rect(g)); }

    static HorizontalEdge GetHorizontalPivot(const engine::RectTransform& r);
    static VerticalEdge GetVerticalPivot(const engine::RectTransform& r);
    static HorizontalEdge GetHorizontalAnchor(const engine::RectTransform& r);
    static VerticalEdge GetVerticalAnchor(const engine::RectTransform& r);

    // Radial 360 fill from the top, clockwise, amount = ratio (clamped); rotation reset.
    static void CutOffRadial360Top(engine::Image& image, float ratio);
    // The same, turned about the view axis so the filled sector is centred on the top.
    static void CutOffRadial360Centerized(engine::Image& image, float ratio);

private:
    static engine::RectTransform& Rect(engine::Graphic& g);
};

}  // namespace zk
