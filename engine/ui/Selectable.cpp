/*
 * Turns pointer events into a visual state and runs a button's listeners on a click. Pointer
 * handlers only set the hover and press flags; ApplyState derives the state from them and from
 * interactability, then sets tint and scale. Update repeats that check, so the handlers and
 * outside switches share one path.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/ProcessInstance.h"
#include "engine/ui/Canvas.h"

namespace engine {

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
    // Both scales are computed from this saved value, so repeated presses never compound.
    baseScale_ = transform().localScale();
}

void Selectable::OnEnable() { ApplyState(true); }

void Selectable::OnDisable() {
    hovered_ = pressed_ = false;
    if (pressedScale != 1) transform().SetLocalScale(baseScale_);
    if (targetGraphic && targetGraphic->IsAlive()) targetGraphic->CrossFadeColor(Color::White(), 0);
    shownOnce_ = false;
}

bool Selectable::IsInteractable() const { return interactable && CanvasGroup::For(gameObject()).interactable; }

// The order decides: a held button stays Pressed when the pointer leaves, since exit clears only
// the hover flag.
SelectionState Selectable::currentState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pressed_) return SelectionState::Pressed;
    if (hovered_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::ApplyState(bool instant) {
    SelectionState s = currentState();
    // Without this test the call from Update would restart the fade every frame.
    if (shownOnce_ && s == shown_) return;
    shown_ = s;
    shownOnce_ = true;
    Color c = colors.normalColor;
    switch (s) {
        case SelectionState::Highlighted: c = colors.highlightedColor; break;
        case SelectionState::Pressed: c = colors.pressedColor; break;
        case SelectionState::Selected: c = colors.selectedColor; break;
        case SelectionState::Disabled: c = colors.disabledColor; break;
        default: break;
    }
    c = c * colors.colorMultiplier;
    if (targetGraphic) targetGraphic->CrossFadeColor(c, instant ? 0 : colors.fadeDuration);
    // With a base scale of 2 and pressedScale 0.9, a press shows 1.8 and release restores 2.
    if (pressedScale != 1)
        transform().SetLocalScale(s == SelectionState::Pressed ? baseScale_ * pressedScale : baseScale_);
}

void Selectable::SetColors(const ColorBlock& c) {
    colors = c;
    // Forces a repaint though the state is unchanged; if inactive now, OnEnable does it later.
    shownOnce_ = false;
    if (isActiveAndEnabled()) ApplyState(true);
}

// States also follow interactable switches made from code or canvas groups.
void Selectable::Update() { ApplyState(false); }

void Selectable::OnPointerEnter(PointerEventData&) {
    hovered_ = true;
    ApplyState(false);
}
void Selectable::OnPointerExit(PointerEventData&) {
    hovered_ = false;
    ApplyState(false);
}
void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    pressed_ = true;
    ApplyState(false);
}
void Selectable::OnPointerUp(PointerEventData&) {
    // Cleared even when not interactable, so a widget disabled mid-press does not come back
    // pressed.
    pressed_ = false;
    ApplyState(false);
}

void Button::Awake() {
    Selectable::Awake();
    for (PersistentCall& c : onClickCalls) c.Bind();
}

void Button::OnPointerClick(PointerEventData&) { Press(); }

Event<Button&>& Button::AnyPressed() { return ProcessInstance<Event<Button&>, Button>::Get(); }

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    if (auto* any = ProcessInstance<Event<Button&>, Button>::Find()) any->Raise(*this);
    onClick.Raise();
    for (const PersistentCall& c : onClickCalls) c.Invoke();
}

}  // namespace engine
