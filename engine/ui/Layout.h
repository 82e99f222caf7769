#pragma once
// Layout groups place their active children each layout pass. The UI system runs, top
// down, for every group: CalculateLayoutInputHorizontal, CalculateLayoutInputVertical,
// then (after any content size fitter on the group) SetLayoutHorizontal, SetLayoutVertical.
// Subclasses hook any of the four to adjust settings before the group computes.
#include <vector>

#include "engine/render/Font.h"
#include "engine/ui/RectTransform.h"

namespace engine {

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    static void Reflect(TypeTable<RectOffset>& t) {
        t.Field("left", &RectOffset::left);
        t.Field("right", &RectOffset::right);
        t.Field("top", &RectOffset::top);
        t.Field("bottom", &RectOffset::bottom);
    }
    float horizontal() const { return static_cast<float>(left + right); }
    float vertical() const { return static_cast<float>(top + bottom); }
};

class LayoutGroup : public Component {
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    unsigned UsedCallbacks() const override { return 0; }

    virtual void CalculateLayoutInputHorizontal() { CollectChildren(); }
    virtual void CalculateLayoutInputVertical() {}
    virtual void SetLayoutHorizontal() {}
    virtual void SetLayoutVertical() {}
    // Preferred size from the last layout input pass.
    float preferredWidth() const { return preferred_.x; }
    float preferredHeight() const { return preferred_.y; }
    // Runs the four passes now.
    void LayoutNow();

    RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
    const std::vector<RectTransform*>& rectChildren() const { return children_; }

protected:
    void CollectChildren();
    // Places a child along an axis from the top-left corner of this rectangle.
    void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size);
    float StartOffset(int axis, float required) const;
    std::vector<RectTransform*> children_;
    Vec2 preferred_{0, 0};
};

enum class GridCorner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
enum class GridAxis { Horizontal = 0, Vertical = 1 };
enum class GridConstraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

class GridLayoutGroup : public LayoutGroup {
public:
    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    GridCorner startCorner = GridCorner::UpperLeft;
    GridAxis startAxis = GridAxis::Horizontal;
    GridConstraint constraint = GridConstraint::Flexible;
    int constraintCount = 2;

    static void Reflect(TypeTable<GridLayoutGroup>& t) {
        t.Field("padding", &GridLayoutGroup::padding);
        t.Field("childAlignment", &GridLayoutGroup::childAlignment);
        t.Field("cellSize", &GridLayoutGroup::cellSize);
        t.Field("spacing", &GridLayoutGroup::spacing);
        t.Field("startCorner", &GridLayoutGroup::startCorner);
        t.Field("startAxis", &GridLayoutGroup::startAxis);
        t.Field("constraint", &GridLayoutGroup::constraint);
        t.Field("constraintCount", &GridLayoutGroup::constraintCount);
    }
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { SetCells(0); }
    void SetLayoutVertical() override { SetCells(1); }

private:
    void SetCells(int axis);
};

enum class FitMode { Unconstrained = 0, PreferredSize = 2 };

// Sizes its rectangle to the preferred size of the layout group on the same object.
class ContentSizeFitter : public Component {
public:
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
    static void Reflect(TypeTable<ContentSizeFitter>& t) {
        t.Field("horizontalFit", &ContentSizeFitter::horizontalFit);
        t.Field("verticalFit", &ContentSizeFitter::verticalFit);
    }
    unsigned UsedCallbacks() const override { return 0; }
    void Fit();
};

}  // namespace engine
