#pragma once
// A scroll view: dragging moves the content inside the viewport along the enabled axes,
// clamped to the content's edges, with a gliding stop. The normalised position is 0 at
// the left / bottom end and 1 at the right / top end of the content.
#include "engine/core/Event.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class ScrollRect : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    RectTransform* content = nullptr;
    RectTransform* viewport = nullptr;  // default: this object's rectangle
    bool horizontal = true;
    bool vertical = true;
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second
    Event<Vec2> onValueChanged;

    static void Reflect(TypeTable<ScrollRect>& t) {
        t.Field("content", &ScrollRect::content);
        t.Field("viewport", &ScrollRect::viewport);
        t.Field("horizontal", &ScrollRect::horizontal);
        t.Field("vertical", &ScrollRect::vertical);
        t.Field("inertia", &ScrollRect::inertia);
        t.Field("decelerationRate", &ScrollRect::decelerationRate);
    }
    void LateUpdate() override;
    unsigned UsedCallbacks() const override { return kLateUpdate; }

    Vec2 normalizedPosition();
    void SetNormalizedPosition(Vec2 p);
    float horizontalNormalizedPosition() { return normalizedPosition().x; }
    float verticalNormalizedPosition() { return normalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition({v, normalizedPosition().y}); }
    void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition({normalizedPosition().x, v}); }
    Vec2 velocity() const { return velocity_; }

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

private:
    RectTransform* View();
    // Content bounds in the viewport's local space, and the viewport rectangle.
    bool Bounds(Rect& contentRect, Rect& viewRect);
    // Moves the content by a delta in the viewport's local space, clamped to its edges.
    void MoveContent(Vec2 delta);
    Vec2 velocity_{0, 0};
    bool dragging_ = false;
};

}  // namespace engine
