#pragma once
// A grid whose cells stretch to fill the grid's width (fixed column count) or height
// (fixed row count), keeping the authored cell proportions. Resize() runs before each
// layout computation and layout pass.
#include "engine/ui/Layout.h"

namespace zk {

class ResizedGridLayoutGroup : public engine::GridLayoutGroup {
public:
    static void Reflect(engine::TypeTable<ResizedGridLayoutGroup>& t) { t.Base<engine::GridLayoutGroup>(); }

    void Resize();
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

private:
    engine::RectTransform* RectTransformCached();
    engine::RectTransform* rectTransform_ = nullptr;
    engine::Vec2 authored_{}, written_{};
    bool hasAuthored_ = false;
};

}  // namespace zk
