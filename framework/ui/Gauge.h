#pragma once
// A gauge bar that fills its parent by a ratio: a bar pivoted on its left or right edge
// grows in width, one pivoted on its top or bottom edge grows in height.
#include <string>

#include "engine/ui/Graphic.h"

namespace zk {

class Gauge : public engine::Component {
public:
    static void Reflect(engine::TypeTable<Gauge>& t) {
        t.Field("ratio", &Gauge::ratio);
        t.Field("bar", &Gauge::bar);
        t.Field("label", &Gauge::label);
    }
    unsigned UsedCallbacks() const override { return 0; }

    float GetRatio() const { return ratio; }
    void SetRatio(float r);
    void SetLabel(const std::string& text);
    // Forgets the cached parent (after the bar is moved to another parent).
    void UpdateParent() { _parent = nullptr; }

    void SetBar(engine::RectTransform* b) { bar = b; }
    void SetLabelWidget(engine::Text* t) { label = t; }

private:
    float ratio = 0;
    engine::RectTransform* bar = nullptr;
    engine::Text* label = nullptr;
    engine::RectTransform* _parent = nullptr;
};

}  // namespace zk
