#pragma once
// A button that fires after being held for one second. Needs a Button on the same object
// (one is added when missing). Fires once per press; releasing earlier fires nothing.
#include <vector>

#include "engine/core/Event.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/PersistentCall.h"

namespace zk {

class LongPressButton : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
public:
    static constexpr float HoldSeconds = 1.0f;
    engine::Event<> onLongPress;                      // code listeners
    std::vector<engine::PersistentCall> onLongPressCalls;  // authored listeners

    static void Reflect(engine::TypeTable<LongPressButton>& t) { t.Field("onLongPress", &LongPressButton::onLongPressCalls); }
    void Awake() override;
    void Update() override;
    unsigned UsedCallbacks() const override { return kUpdate; }
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;

    bool IsPressed() const { return isPressed; }
    float PressedTime() const { return pressedTime; }

private:
    bool isPressed = false;
    float pressedTime = 0;
};

}  // namespace zk
