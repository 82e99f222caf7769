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
    if (constraint == engine::GridConstraint::FixedColumnCount) {
        float inner = size.x - padding.horizontal();
        float w = n < 1 ? inner : (inner - spacing.x * static_cast<float>(n - 1)) / static_cast<float>(n);
        float h = cellSize.x == 0 ? 0 : w * (cellSize.y / cellSize.x);
        cellSize = {w, h};
    } else if (constraint == engine::GridConstraint::FixedRowCount) {
        float inner = size.y - padding.vertical();
        float h = n < 1 ? inner : (inner - spacing.y * static_cast<float>(n - 1)) / static_cast<float>(n);
        float w = cellSize.y == 0 ? 0 : h * (cellSize.x / cellSize.y);
        cellSize = {w, h};
    }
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
