#pragma once
// Pointer events for the UI. The standalone input module reads the mouse (pointer -1) and
// touches (their finger ids), finds the top-most graphic under each pointer and sends
// enter, exit, down, up, click and drag events to the first handler on that object or its
// ancestors. A press that moves beyond the drag threshold onto a drag handler starts a
// drag and is no longer a click.
#include <map>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/GameObject.h"

namespace engine {

class Graphic;

struct PointerEventData {
    int pointerId = -1;
    Vec2 position, pressPosition, delta;
    GameObject* pointerEnter = nullptr;
    GameObject* pointerPress = nullptr;
    GameObject* rawPointerPress = nullptr;
    GameObject* pointerDrag = nullptr;
    bool eligibleForClick = false;
    bool dragging = false;
    bool pressed = false;
    int clickCount = 0;
};

class IPointerEnterHandler { public: virtual ~IPointerEnterHandler() = default; virtual void OnPointerEnter(PointerEventData& e) = 0; };
class IPointerExitHandler { public: virtual ~IPointerExitHandler() = default; virtual void OnPointerExit(PointerEventData& e) = 0; };
class IPointerDownHandler { public: virtual ~IPointerDownHandler() = default; virtual void OnPointerDown(PointerEventData& e) = 0; };
class IPointerUpHandler { public: virtual ~IPointerUpHandler() = default; virtual void OnPointerUp(PointerEventData& e) = 0; };
class IPointerClickHandler { public: virtual ~IPointerClickHandler() = default; virtual void OnPointerClick(PointerEventData& e) = 0; };
class IBeginDragHandler { public: virtual ~IBeginDragHandler() = default; virtual void OnBeginDrag(PointerEventData& e) = 0; };
class IDragHandler { public: virtual ~IDragHandler() = default; virtual void OnDrag(PointerEventData& e) = 0; };
class IEndDragHandler { public: virtual ~IEndDragHandler() = default; virtual void OnEndDrag(PointerEventData& e) = 0; };

namespace ExecuteEvents {
// The first object from go upwards with an enabled component implementing H.
template <class H>
GameObject* GetEventHandler(GameObject* go) {
    for (Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
        for (auto& c : t->gameObject().components())
            if (c->isActiveAndEnabled() && ComponentCast<H>(c.get())) return &t->gameObject();
    return nullptr;
}
// Calls f on every enabled H of go; returns whether there was one.
template <class H, class F>
bool Execute(GameObject* go, F&& f) {
    if (!go) return false;
    std::vector<H*> hs;
    for (auto& c : go->components())
        if (c->isActiveAndEnabled())
            if (auto* h = ComponentCast<H>(c.get())) hs.push_back(h);
    for (H* h : hs) SafeCall("UI event", [&] { f(*h); });
    return !hs.empty();
}
}  // namespace ExecuteEvents

// A screen that owns the pointer while it is active and enabled: a dialog that must be
// answered, a full-screen ad. UI outside the hierarchies of open modal screens gets no
// events, and every pointer counts as over the UI, so game input that asks
// (IsPointerOverGameObject, ModalScreenOpen) leaves the press alone.
class ModalScreen : public Component {
public:
    static void Reflect(TypeTable<ModalScreen>&) {}
    unsigned UsedCallbacks() const override { return 0; }
};

struct UIRaycastHit {
    Graphic* graphic = nullptr;
    GameObject* gameObject = nullptr;
};

class EventSystem : public Component {
public:
    int pixelDragThreshold = 10;
    static void Reflect(TypeTable<EventSystem>& t) { t.Field("pixelDragThreshold", &EventSystem::pixelDragThreshold); }

    // The event system in charge; the first one enabled becomes current.
    static EventSystem* current();
    static void SetCurrent(EventSystem* e);
    // The current one, made first ("EventSystem": an event system and a standalone input
    // module) when the scene has none: screens that bring their own buttons call it.
    static EventSystem& EnsureCurrent();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    unsigned UsedCallbacks() const override { return kUpdate; }
    // Runs before the game's own Update so a tap on a button is known in the same frame.
    int ExecutionOrder() const override { return -1000; }

    // Graphics under a screen point, top-most first (respecting canvas order, canvas
    // groups that do not block, and clipping).
    static std::vector<UIRaycastHit> RaycastAll(Vec2 screen);
    // Whether the pointer (-1: the mouse; else a touch's finger id) is over a UI graphic;
    // always, while a modal screen is open.
    bool IsPointerOverGameObject(int pointerId = -1) const;
    // Whether a modal screen is open in the current world (with or without an event system).
    static bool ModalScreenOpen();

    GameObject* currentSelectedGameObject() const { return selected_.Get(); }
    void SetSelectedGameObject(GameObject* go) { selected_ = go; }

private:
    WeakRef<GameObject> selected_;
};

class BaseInputModule : public Component {
public:
    virtual void Process() = 0;
    unsigned UsedCallbacks() const override { return 0; }
};

class StandaloneInputModule : public BaseInputModule {
public:
    static void Reflect(TypeTable<StandaloneInputModule>&) {}
    void Process() override;
    void OnDisable() override;
    // Feeds one pointer's state for this frame (the module calls it for the mouse and
    // each touch; tests may call it directly).
    void ProcessPointer(int id, Vec2 position, bool pressedNow, bool releasedNow, bool held);
    const PointerEventData* pointer(int id) const;

private:
    // Objects are held weakly between frames: a destroyed one reads as absent.
    struct PointerState {
        PointerEventData data;
        WeakRef<GameObject> enter, press, rawPress, drag;
    };
    void SetEnter(PointerEventData& p, GameObject* target);
    std::map<int, PointerState> pointers_;
};

}  // namespace engine
