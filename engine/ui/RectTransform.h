#pragma once
// The anchored rectangle of a UI object. Its size is the parent's size times the anchor
// span plus sizeDelta; its pivot sits at anchoredPosition from the anchor reference point
// (the point of the anchor rectangle at the pivot's fraction). The object's Transform
// carries the resulting local position, with its own rotation and scale, so world corners
// come from the ordinary transform chain. On an overlay canvas world units are pixels.
#include "engine/core/Math.h"
#include "engine/scene/GameObject.h"

namespace engine {

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    static void Reflect(TypeTable<RectTransform>& t) {
        t.Field("anchorMin", &RectTransform::anchorMin);
        t.Field("anchorMax", &RectTransform::anchorMax);
        t.Field("pivot", &RectTransform::pivot);
        t.Field("anchoredPosition", &RectTransform::anchoredPosition);
        t.Field("sizeDelta", &RectTransform::sizeDelta);
    }
    unsigned UsedCallbacks() const override { return 0; }

    // The RectTransform of the parent object, if any.
    RectTransform* parentRect() const;
    // The rectangle in local space, relative to the pivot.
    Rect rect() const;
    Vec2 size() const { Rect r = rect(); return {r.width, r.height}; }
    // The pivot's position in the parent's local space (what the Transform is given).
    Vec2 LocalPivotPosition() const;
    // Writes the local position to the Transform of this object and its ancestors.
    void ApplyChain();
    // Writes this object's local position only (parents already placed).
    void ApplyLocal();
    // Corners bottom-left, top-left, top-right, bottom-right.
    void GetLocalCorners(Vec3 out[4]) const;
    void GetWorldCorners(Vec3 out[4]);
    // Whether a world point (screen pixel on an overlay canvas) falls inside the rectangle.
    bool ContainsWorldPoint(Vec2 p);

    // Sets the size along an axis (0 x, 1 y) keeping the anchors.
    void SetSizeWithCurrentAnchors(int axis, float size);
    // Places the rectangle against a parent edge: anchors both ends to it.
    enum class Edge { Left, Right, Top, Bottom };
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    // Stretches to the parent, inset by these margins (left, bottom, right, top).
    void Stretch(Vec4 margins = {});
};

}  // namespace engine
