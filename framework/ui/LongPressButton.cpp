/*
 * Times a press between pointer down and pointer up by adding frame times in Update, then notifies
 * code listeners first and authored listeners second.
 */
#include "framework/ui/LongPressButton.h"

#include "engine/core/Time.h"
#include "engine/ui/Selectable.h"

namespace zk {

void LongPressButton::Awake() {
    if (!GetComponent<engine::Button>()) gameObject().AddComponent<engine::Button>();
    for (engine::PersistentCall& c : onLongPressCalls) c.Bind();
}

void LongPressButton::OnPointerDown(engine::PointerEventData&) {
    isPressed = true;
    pressedTime = 0;
}

void LongPressButton::OnPointerUp(engine::PointerEventData&) { isPressed = false; }

void LongPressButton::Update() {
    if (!isPressed || engine::Time::time() < pressedTime) return;
    pressedTime += engine::Time::deltaTime();
    if (pressedTime >= HoldSeconds) {
        // Cleared before the listeners run, so holding on cannot fire again until another
        // OnPointerDown.
        isPressed = false;
        onLongPress.Raise();
        for (const engine::PersistentCall& c : onLongPressCalls) c.Invoke();
    }
}

}  // namespace zk
