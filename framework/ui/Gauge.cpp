/*
 * Turns a 0 to 1 ratio into the bar's size delta along the axis its pivot selects, measured
 * against a parent rectangle that is looked up once and cached.
 */
#include "framework/ui/Gauge.h"

#include "framework/ui/UIExtensions.h"

namespace zk {

void Gauge::SetRatio(float r) {
    ratio = engine::Clamp01(r);
    if (!bar) return;
    if (!_parent) _parent = bar->parentRect();
    engine::Vec2 size = _parent ? _parent->size() : engine::Vec2{};
    auto h = UIExtensions::GetHorizontalPivot(*bar);
    auto v = UIExtensions::GetVerticalPivot(*bar);
    // The horizontal pivot wins over the vertical; ratio 0.25 in a parent 200 wide gives a delta
    // width of 50.
    if (h == UIExtensions::HorizontalEdge::Left || h == UIExtensions::HorizontalEdge::Right) {
        UIExtensions::SetDeltaWidth(*bar, size.x * ratio);
    } else if (v == UIExtensions::VerticalEdge::Top || v == UIExtensions::VerticalEdge::Bottom) {
        UIExtensions::SetDeltaHeight(*bar, size.y * ratio);
    }
}

void Gauge::SetLabel(const std::string& text) {
    if (label) label->text = text;
}

}  // namespace zk
