/*
 * Computes a grid's preferred size, lets a fitter resize the rectangle to it, then writes anchors,
 * sizes and positions into the child rectangles. The input passes fill children_ and preferred_,
 * which the fitter and the placement passes read, so they must come first. Placement works out its
 * row and column counts again from the rectangle's current size, because the fitter may have
 * changed it. StartOffset aligns the whole block of cells, and SetChildAlongAxis converts each
 * cell's offset from the top-left corner into anchored coordinates.
 */
#include "engine/ui/Layout.h"

namespace engine {

// Rebuilds the list from scratch on each call. Inactive children and those without a RectTransform
// are left out, so they take up no cell. The pointers are borrowed from the scene.
void LayoutGroup::CollectChildren() {
    children_.clear();
    for (Transform* c : transform().children()) {
        if (!c->gameObject().activeInHierarchy()) continue;
        if (auto* rt = c->gameObject().GetComponent<RectTransform>()) children_.push_back(rt);
    }
}

// The fitter sits between the two halves because it needs the preferred size and changes the
// rectangle that the last two passes read.
void LayoutGroup::LayoutNow() {
    CalculateLayoutInputHorizontal();
    CalculateLayoutInputVertical();
    if (auto* f = GetComponent<ContentSizeFitter>()) f->Fit();
    SetLayoutHorizontal();
    SetLayoutVertical();
}

// Returns the distance from the left or top edge at which a block of the required size begins. The
// alignment value is read as a 3 by 3 grid in row order, so value 4 gives column 1 and row 1, a
// fraction of 0.5 each way. With 200 available, 120 required and 10 of left padding, the block
// starts at 10 + 80 * 0.5 = 50.
float LayoutGroup::StartOffset(int axis, float required) const {
    RectTransform* rt = rectTransform();
    Vec2 s = rt ? rt->size() : Vec2{};
    float available = axis == 0 ? s.x - padding.horizontal() : s.y - padding.vertical();
    int a = static_cast<int>(childAlignment);
    float frac = axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
    return static_cast<float>(axis == 0 ? padding.left : padding.top) + (available - required) * frac;
}

void LayoutGroup::SetChildAlongAxis(RectTransform& c, int axis, float pos, float size) {
    if (axis == 0) {
        // Both anchors collapse onto one parent edge, so sizeDelta becomes the full size whatever
        // the parent measures. With pos 10, size 40 and pivot 0.5, the pivot lands at 30.
        c.anchorMin.x = c.anchorMax.x = 0;
        c.sizeDelta.x = size;
        c.anchoredPosition.x = pos + size * c.pivot.x;
    } else {
        c.anchorMin.y = c.anchorMax.y = 1;
        c.sizeDelta.y = size;
        // Offsets count downwards from the top edge while y grows upwards, hence the negative
        // signs. With pos 10, size 40 and pivot 0.5 this gives -30.
        c.anchoredPosition.y = -pos - size * (1 - c.pivot.y);
    }
}

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    CollectChildren();
    int n = static_cast<int>(children_.size());
    int cols = 1;
    // Divisions by the constraint round up so that a partly filled line still counts: 7 children
    // in 3 rows need 3 columns. A flexible grid aims for a square, so 10 children prefer 4
    // columns.
    if (constraint == GridConstraint::FixedColumnCount) cols = std::max(constraintCount, 1);
    else if (constraint == GridConstraint::FixedRowCount) cols = n > 0 ? (n + std::max(constraintCount, 1) - 1) / std::max(constraintCount, 1) : 1;
    else cols = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n)))));
    preferred_.x = padding.horizontal() + static_cast<float>(cols) * cellSize.x + static_cast<float>(std::max(cols - 1, 0)) * spacing.x;
}

// Relies on the children gathered by the horizontal pass.
void GridLayoutGroup::CalculateLayoutInputVertical() {
    int n = static_cast<int>(children_.size());
    int rows = 1;
    if (constraint == GridConstraint::FixedColumnCount) {
        int c = std::max(constraintCount, 1);
        rows = (n + c - 1) / c;
    } else if (constraint == GridConstraint::FixedRowCount) {
        rows = std::max(constraintCount, 1);
    } else {
        RectTransform* rt = rectTransform();
        float w = rt ? rt->size().x : 0;
        // One spacing is added to the width because the last column has none after it. A width of
        // 320 with cells of 100 and spacing of 10 gives 330 / 110 = 3 columns. The small 0.001
        // keeps an exact fit from rounding down to 2.
        int cols = std::max(1, static_cast<int>(std::floor((w - padding.horizontal() + spacing.x + 0.001f) / (cellSize.x + spacing.x))));
        rows = (n + cols - 1) / cols;
    }
    rows = std::max(rows, n > 0 ? 1 : 0);
    preferred_.y = padding.vertical() + static_cast<float>(rows) * cellSize.y + static_cast<float>(std::max(rows - 1, 0)) * spacing.y;
}

// Works out the full grid for either axis but writes only the requested one, so both calls are
// needed to place a child.
void GridLayoutGroup::SetCells(int axis) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    int n = static_cast<int>(children_.size());
    if (n == 0) return;
    Vec2 s = rt->size();
    int countX = 1, countY = 1;
    if (constraint == GridConstraint::FixedColumnCount) {
        countX = std::max(constraintCount, 1);
        countY = (n + countX - 1) / countX;
    } else if (constraint == GridConstraint::FixedRowCount) {
        countY = std::max(constraintCount, 1);
        countX = (n + countY - 1) / countY;
    } else {
        countX = cellSize.x + spacing.x <= 0 ? 1 : std::max(1, static_cast<int>(std::floor((s.x - padding.horizontal() + spacing.x + 0.001f) / (cellSize.x + spacing.x))));
        countY = cellSize.y + spacing.y <= 0 ? 1 : std::max(1, static_cast<int>(std::floor((s.y - padding.vertical() + spacing.y + 0.001f) / (cellSize.y + spacing.y))));
    }
    int corner = static_cast<int>(startCorner);
    int cornerX = corner % 2, cornerY = corner / 2;
    int perMain, actualX, actualY;
    if (startAxis == GridAxis::Horizontal) {
        perMain = countX;
        // Only occupied cells count towards the block being aligned: 2 children in a grid 5
        // columns wide are centred as 2 columns.
        actualX = std::clamp(countX, 1, n);
        actualY = std::clamp(countY, 1, (n + perMain - 1) / perMain);
    } else {
        perMain = countY;
        actualY = std::clamp(countY, 1, n);
        actualX = std::clamp(countX, 1, (n + perMain - 1) / perMain);
    }
    float reqX = static_cast<float>(actualX) * cellSize.x + static_cast<float>(actualX - 1) * spacing.x;
    float reqY = static_cast<float>(actualY) * cellSize.y + static_cast<float>(actualY - 1) * spacing.y;
    float startX = StartOffset(0, reqX), startY = StartOffset(1, reqY);
    for (int i = 0; i < n; ++i) {
        int px, py;
        if (startAxis == GridAxis::Horizontal) {
            px = i % perMain;
            py = i / perMain;
        } else {
            px = i / perMain;
            py = i % perMain;
        }
        // Starting from the right or bottom mirrors the index within the occupied block, so with 3
        // columns index 0 becomes 2.
        if (cornerX == 1) px = actualX - 1 - px;
        if (cornerY == 1) py = actualY - 1 - py;
        RectTransform& c = *children_[static_cast<size_t>(i)];
        if (axis == 0) SetChildAlongAxis(c, 0, startX + (cellSize.x + spacing.x) * static_cast<float>(px), cellSize.x);
        else SetChildAlongAxis(c, 1, startY + (cellSize.y + spacing.y) * static_cast<float>(py), cellSize.y);
    }
}

// Uses the preferred size left by the group's last input passes. An unconstrained axis keeps its
// size.
void ContentSizeFitter::Fit() {
    auto* rt = GetComponent<RectTransform>();
    auto* g = GetComponent<LayoutGroup>();
    if (!rt || !g) return;
    if (horizontalFit == FitMode::PreferredSize) rt->SetSizeWithCurrentAnchors(0, g->preferredWidth());
    if (verticalFit == FitMode::PreferredSize) rt->SetSizeWithCurrentAnchors(1, g->preferredHeight());
}

}  // namespace engine
