#pragma once
// One star of the rating dialog: shows its on or off sprite and colour, pulses when it
// turns on, and reports pointer down, enter, exit and up with its index (0 for the first).
#include "engine/core/Event.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace zk {

class RateStar : public engine::Component,
                 public engine::IPointerDownHandler,
                 public engine::IPointerEnterHandler,
                 public engine::IPointerExitHandler,
                 public engine::IPointerUpHandler {
public:
    static constexpr float PulseSeconds = 0.5f;
    // Scale t seconds into the pulse: 1 + 0.1 (1 - 2t)^2, exactly 1 from its end on.
    static float PulseScale(float t);

    int index = 0;
    engine::Sprite* onSprite = nullptr;
    engine::Sprite* offSprite = nullptr;
    engine::Color onColor = engine::Color::White();
    engine::Color offColor = engine::Color::Black();
    engine::Image* image = nullptr;  // default: the image on this object

    engine::Event<int> onPointerDown, onPointerEnter, onPointerExit, onPointerUp;

    static void Reflect(engine::TypeTable<RateStar>& t) {
        t.Field("index", &RateStar::index);
        t.Field("onSprite", &RateStar::onSprite);
        t.Field("offSprite", &RateStar::offSprite);
        t.Field("onColor", &RateStar::onColor);
        t.Field("offColor", &RateStar::offColor);
        t.Field("image", &RateStar::image);
    }
    void Awake() override;
    unsigned UsedCallbacks() const override { return 0; }

    // Shows the on-sprite and counts as on at once; a star that was off pulses when asked.
    void TurnOn(bool animate);
    // Shows the off-sprite; a pulse still running stops at scale 1.
    void TurnOff();
    bool IsOn() const { return isOn; }
    bool IsPulsing() const { return pulse.IsRunning(); }

    void OnPointerDown(engine::PointerEventData&) override { onPointerDown.Raise(index); }
    void OnPointerEnter(engine::PointerEventData&) override { onPointerEnter.Raise(index); }
    void OnPointerExit(engine::PointerEventData&) override { onPointerExit.Raise(index); }
    void OnPointerUp(engine::PointerEventData&) override { onPointerUp.Raise(index); }

private:
    void Show(engine::Sprite* sprite, engine::Color color);
    void StopPulse();

    bool isOn = false;
    engine::RoutineHandle pulse;
};

}  // namespace zk
