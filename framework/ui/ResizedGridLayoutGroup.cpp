#include "framework/ui/ResizedGridLayoutGroup.h"

namespace zk {

engine::RectTransform* ResizedGridLayoutGroup::RectTransformCached() {
    if (!rectTransform_) rectTransform_ = GetComponent<engine::RectTransform>();
    return rectTransform_;
}

void ResizedGridLayoutGroup::Resize() {
    engine::RectTransform* rt = RectTransformCached();
    if (!rt) return;
    engine::Vec2 size = rt->size();
    int n = constraintCount;
    // The proportion comes from the authored cell size, not the one the last pass wrote: a
    // pass at zero width would otherwise leave every cell flat for good. A cell size set
    // from outside since that pass is the new authored one.
    if (!hasAuthored_ || cellSize.x != written_.x || cellSize.y != written_.y) {
        authored_ = cellSize;
        hasAuthored_ = true;
    }
    if (constraint == engine::GridConstraint::FixedColumnCount) {
        float inner = size.x - padding.horizontal();
        float w = n < 1 ? inner : (inner - spacing.x * static_cast<float>(n - 1)) / static_cast<float>(n);
        float h = authored_.x == 0 ? 0 : w * (authored_.y / authored_.x);
        cellSize = {w, h};
    } else if (constraint == engine::GridConstraint::FixedRowCount) {
        float inner = size.y - padding.vertical();
        float h = n < 1 ? inner : (inner - spacing.y * static_cast<float>(n - 1)) / static_cast<float>(n);
        float w = authored_.y == 0 ? 0 : h * (authored_.x / authored_.y);
        cellSize = {w, h};
    }
    written_ = cellSize;
}

void ResizedGridLayoutGroup::CalculateLayoutInputHorizontal() {
    Resize();
    GridLayoutGroup::CalculateLayoutInputHorizontal();
}
void ResizedGridLayoutGroup::CalculateLayoutInputVertical() {
    Resize();
    GridLayoutGroup::CalculateLayoutInputVertical();
}
void ResizedGridLayoutGroup::SetLayoutHorizontal() {
    Resize();
    GridLayoutGroup::SetLayoutHorizontal();
}
void ResizedGridLayoutGroup::SetLayoutVertical() {
    Resize();
    GridLayoutGroup::SetLayoutVertical();
}

}  // namespace zk
