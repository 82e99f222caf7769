#pragma once
// Interactive widgets: selectables tint their target graphic by state, buttons fire their
// click listeners (code subscribers, then the authored calls).
#include "engine/core/Event.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PersistentCall.h"

namespace engine {

struct ColorBlock {
    Color normalColor = Color::White();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
    static void Reflect(TypeTable<ColorBlock>& t) {
        t.Field("normalColor", &ColorBlock::normalColor);
        t.Field("highlightedColor", &ColorBlock::highlightedColor);
        t.Field("pressedColor", &ColorBlock::pressedColor);
        t.Field("selectedColor", &ColorBlock::selectedColor);
        t.Field("disabledColor", &ColorBlock::disabledColor);
        t.Field("colorMultiplier", &ColorBlock::colorMultiplier);
        t.Field("fadeDuration", &ColorBlock::fadeDuration);
    }
};

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

class Selectable : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler {
public:
    bool interactable = true;
    Graphic* targetGraphic = nullptr;  // default: the graphic on this object
    ColorBlock colors;
    // Pressed buttons shrink a little, the tactile feel of phone games; 1: no change.
    float pressedScale = 1;

    static void Reflect(TypeTable<Selectable>& t) {
        t.Field("interactable", &Selectable::interactable);
        t.Field("targetGraphic", &Selectable::targetGraphic);
        t.Field("colors", &Selectable::colors);
        t.Field("pressedScale", &Selectable::pressedScale);
    }
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    unsigned UsedCallbacks() const override { return kUpdate; }

    // Interactable and not switched off by a canvas group.
    bool IsInteractable() const;
    void SetInteractable(bool on) { interactable = on; }
    // Replaces the colour block and shows the current state in its colour at once (writing
    // `colors` directly shows only from the next change of state).
    void SetColors(const ColorBlock& c);
    SelectionState currentState() const;

    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;

protected:
    void ApplyState(bool instant);
    bool hovered_ = false, pressed_ = false;
    SelectionState shown_ = SelectionState::Normal;
    bool shownOnce_ = false;
    Vec3 baseScale_{1, 1, 1};
};

class Button : public Selectable, public IPointerClickHandler {
public:
    Event<> onClick;                     // code listeners
    std::vector<PersistentCall> onClickCalls;  // authored listeners
    static void Reflect(TypeTable<Button>& t) {
        t.Base<Selectable>();
        t.Field("onClick", &Button::onClickCalls);
    }
    void Awake() override;
    void OnPointerClick(PointerEventData& e) override;
    // Fires the listeners as a click would (when interactable).
    void Press();
    // Raised for every button that fires, before its own listeners: one place for what
    // every press does (a click sound). Process-wide, emptied by a process-state reset.
    static Event<Button&>& AnyPressed();
};

}  // namespace engine
