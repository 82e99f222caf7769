#pragma once
// Places a rectangle by the screen's format: as authored on a portrait or square screen,
// at the "landscape" placement on a landscape one, and again whenever the format changes
// (a window resized or a device turned).
#include "engine/ui/RectTransform.h"

namespace zk {

class ScreenFormatLayout : public engine::Component {
public:
    // The rectangle's anchors, pivot, position and size (as in a RectTransform).
    struct Placement {
        engine::Vec2 anchorMin{0.5f, 0.5f};
        engine::Vec2 anchorMax{0.5f, 0.5f};
        engine::Vec2 pivot{0.5f, 0.5f};
        engine::Vec2 anchoredPosition{0, 0};
        engine::Vec2 sizeDelta{100, 100};
        static void Reflect(engine::TypeTable<Placement>& t) {
            t.Field("anchorMin", &Placement::anchorMin);
            t.Field("anchorMax", &Placement::anchorMax);
            t.Field("pivot", &Placement::pivot);
            t.Field("anchoredPosition", &Placement::anchoredPosition);
            t.Field("sizeDelta", &Placement::sizeDelta);
        }
    };

    static void Reflect(engine::TypeTable<ScreenFormatLayout>& t) { t.Field("landscape", &ScreenFormatLayout::landscape); }
    void Awake() override;
    void Update() override;
    unsigned UsedCallbacks() const override { return kUpdate; }

    // Puts the rectangle where the screen's format now asks for.
    void Apply();
    bool landscapeApplied() const { return applied_ == 1; }

    Placement landscape;

private:
    static Placement Of(const engine::RectTransform& r);
    static void Put(engine::RectTransform& r, const Placement& p);

    Placement portrait_;
    bool placed_ = false;  // there is a rectangle, and portrait_ holds its authored placement
    int applied_ = -1;  // nothing yet, 0 portrait, 1 landscape
};

}  // namespace zk
