/*
 * Turns each frame's mouse or touch state into pointer events on UI objects. One event system at a
 * time holds a shared weak slot, and its Update runs one input module, which passes each pointer
 * to ProcessPointer. That step raycasts the UI, then handles hover, press, drag and release in
 * that order, keeping state per pointer between frames so that a release can be matched with its
 * press. The same raycast answers whether a pointer is over the UI.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/scene/World.h"
#include "engine/ui/UISystem.h"

namespace engine {

namespace {
// Held weakly: once the event system is destroyed the slot reads as null, and the next one enabled
// can take it.
WeakRef<EventSystem>& Current() {
    static WeakRef<EventSystem> c;
    return c;
}
}  // namespace

EventSystem* EventSystem::current() { return Current().Get(); }
void EventSystem::SetCurrent(EventSystem* e) { Current() = e; }

void EventSystem::OnEnable() {
    if (!current()) SetCurrent(this);
}

// Emptying the slot promotes no other event system; it stays empty until one is enabled or the
// slot is set through SetCurrent or EnsureCurrent.
void EventSystem::OnDisable() {
    if (current() == this) SetCurrent(nullptr);
}

void EventSystem::Update() {
    if (current() != this) return;
    // Only the first enabled module runs, so two modules on one object cannot both send events for
    // the same pointer.
    for (auto* m : gameObject().GetComponents<BaseInputModule>())
        if (m->enabled()) {
            m->Process();
            break;
        }
}

EventSystem& EventSystem::EnsureCurrent() {
    if (EventSystem* e = current()) return *e;
    GameObject* go = GameObject::Create("EventSystem");
    auto* es = go->AddComponent<EventSystem>();
    // Set here as well as in OnEnable: while content is being built, a new component wakes only
    // when its tree is activated, so OnEnable may not have run yet.
    SetCurrent(es);
    go->AddComponent<StandaloneInputModule>();
    return *es;
}

bool EventSystem::ModalScreenOpen() { return !World::Current().FindComponents<ModalScreen>(false).empty(); }

std::vector<UIRaycastHit> EventSystem::RaycastAll(Vec2 p) {
    UISystem::UpdateLayout();
    std::vector<UIGraphicEntry> all = UISystem::CollectGraphics();
    std::vector<UIRaycastHit> hits;
    const std::vector<ModalScreen*> modals = World::Current().FindComponents<ModalScreen>(false);
    // Under an open modal screen only its own UI can be hit, whatever the canvases' order.
    auto insideModal = [&modals](const GameObject& go) {
        // The walk starts at the object itself, so a graphic on the modal's own object counts as
        // inside; with several modals open, being under one of them is enough.
        for (const Transform* t = &go.transform(); t; t = t->parent())
            for (ModalScreen* m : modals)
                if (&m->gameObject() == &t->gameObject()) return true;
        return false;
    };
    // Walks the collected entries backwards, so the last one comes first in the result;
    // ProcessPointer acts on that front hit alone.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        Graphic* g = it->graphic;
        if (!g->raycastTarget) continue;
        if (!modals.empty() && !insideModal(g->gameObject())) continue;
        // A negative clip width means no clipping. The edges count as inside: a clip from x 100 to
        // 300 accepts both 100 and 300.
        if (it->clip.width >= 0 && !(p.x >= it->clip.xMin() && p.x <= it->clip.xMax() && p.y >= it->clip.yMin() && p.y <= it->clip.yMax()))
            continue;
        if (!CanvasGroup::For(g->gameObject()).blocksRaycasts) continue;
        if (g->Raycast(p)) hits.push_back({g, &g->gameObject()});
    }
    return hits;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    Vec2 pos;
    if (pointerId < 0) {
        Vec3 m = Input::mousePosition();
        pos = {m.x, m.y};
    } else {
        bool found = false;
        for (int i = 0; i < Input::touchCount(); ++i) {
            Touch t = Input::GetTouch(i);
            if (t.fingerId == pointerId) {
                pos = t.position;
                found = true;
                break;
            }
        }
        // A finger that is no longer touching is over nothing, even while a modal screen is open.
        if (!found) return false;
    }
    // An open modal screen counts as covering every position, so no raycast is needed then.
    return ModalScreenOpen() || !RaycastAll(pos).empty();
}

// ---- StandaloneInputModule ----

void StandaloneInputModule::Process() {
    // While there is any touch the mouse is not processed, so one contact is not handled as both a
    // finger and the mouse.
    if (Input::touchCount() > 0) {
        for (int i = 0; i < Input::touchCount(); ++i) {
            Touch t = Input::GetTouch(i);
            bool began = t.phase == TouchPhase::Began;
            bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
            ProcessPointer(t.fingerId, t.position, began, ended, !ended);
        }
        return;
    }
    Vec3 m = Input::mousePosition();
    ProcessPointer(-1, {m.x, m.y}, Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0), Input::GetMouseButton(0));
}

void StandaloneInputModule::OnDisable() {
    for (auto& [id, st] : pointers_) {
        PointerEventData& p = st.data;
        // The raw pointer in the event data may be stale since the last frame, so it is refreshed
        // from the weak reference before the exit events go out.
        p.pointerEnter = st.enter.Get();
        SetEnter(p, nullptr);
    }
    pointers_.clear();
}

const PointerEventData* StandaloneInputModule::pointer(int id) const {
    auto it = pointers_.find(id);
    return it == pointers_.end() ? nullptr : &it->second.data;
}

void StandaloneInputModule::SetEnter(PointerEventData& p, GameObject* target) {
    GameObject* old = p.pointerEnter;
    if (old == target) return;
    // Compares the two ancestor chains so that shared ancestors get no event: moving from child A
    // to child B of one panel sends exit to A and enter to B, and nothing to the panel. A null
    // target has an empty chain, so the whole old chain exits.
    std::vector<GameObject*> oldChain, newChain;
    for (Transform* t = old ? &old->transform() : nullptr; t; t = t->parent()) oldChain.push_back(&t->gameObject());
    for (Transform* t = target ? &target->transform() : nullptr; t; t = t->parent()) newChain.push_back(&t->gameObject());
    p.pointerEnter = target;
    for (GameObject* g : oldChain)
        if (std::find(newChain.begin(), newChain.end(), g) == newChain.end())
            ExecuteEvents::Execute<IPointerExitHandler>(g, [&](IPointerExitHandler& h) { h.OnPointerExit(p); });
    for (GameObject* g : newChain)
        if (std::find(oldChain.begin(), oldChain.end(), g) == oldChain.end())
            ExecuteEvents::Execute<IPointerEnterHandler>(g, [&](IPointerEnterHandler& h) { h.OnPointerEnter(p); });
}

void StandaloneInputModule::ProcessPointer(int id, Vec2 pos, bool pressedNow, bool releasedNow, bool held) {
    bool known = pointers_.count(id) > 0;
    PointerState& st = pointers_[id];
    PointerEventData& p = st.data;
    // Raw pointers are reloaded from the weak references on each call, so an object destroyed
    // since the last one reads as null here.
    p.pointerEnter = st.enter.Get();
    p.pointerPress = st.press.Get();
    p.rawPointerPress = st.rawPress.Get();
    p.pointerDrag = st.drag.Get();
    p.pointerId = id;
    p.delta = known ? pos - p.position : Vec2{};
    p.position = pos;

    std::vector<UIRaycastHit> hits = EventSystem::RaycastAll(pos);
    GameObject* hit = hits.empty() ? nullptr : hits.front().gameObject;
    // The mouse hovers; a finger is only over something while it touches.
    if (id < 0 || held || pressedNow) SetEnter(p, hit);

    if (pressedNow) {
        p.pressed = true;
        p.pressPosition = pos;
        // A known id keeps its last position, so a finger lifted at x 100 and put down at x 400
        // would otherwise begin with a delta of 300.
        p.delta = {};
        p.eligibleForClick = true;
        p.dragging = false;
        // When nothing takes the down event, the click handler becomes the press target, so an
        // object that handles only clicks can still match on release.
        GameObject* down = ExecuteEvents::GetEventHandler<IPointerDownHandler>(hit);
        if (down) ExecuteEvents::Execute<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(p); });
        else down = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
        p.pointerPress = down;
        p.rawPointerPress = hit;
        p.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(hit);
    }

    if (p.pressed && held && !releasedNow && p.pointerDrag) {
        EventSystem* es = EventSystem::current();
        float threshold = static_cast<float>(es ? es->pixelDragThreshold : 10);
        // Distance is measured from the press position, not per frame. With a threshold of 10, a
        // press at (100, 100) starts dragging at (106, 108), exactly 10 away; OnDrag can follow
        // OnBeginDrag in the same frame.
        if (!p.dragging && (pos - p.pressPosition).Length() >= threshold) {
            p.dragging = true;
            ExecuteEvents::Execute<IBeginDragHandler>(p.pointerDrag, [&](IBeginDragHandler& h) { h.OnBeginDrag(p); });
            // When another object takes the drag, the pressed one gets its up event now and loses
            // the click. If both are the same object, the press stays eligible for a click.
            if (p.pointerPress != p.pointerDrag) {
                ExecuteEvents::Execute<IPointerUpHandler>(p.pointerPress, [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
                p.eligibleForClick = false;
                p.pointerPress = nullptr;
                p.rawPointerPress = nullptr;
            }
        }
        if (p.dragging && (p.delta.x != 0 || p.delta.y != 0))
            ExecuteEvents::Execute<IDragHandler>(p.pointerDrag, [&](IDragHandler& h) { h.OnDrag(p); });
    }

    if (releasedNow && p.pressed) {
        ExecuteEvents::Execute<IPointerUpHandler>(p.pointerPress, [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
        // A click needs the click handler under the release point to be the object that took the
        // press; releasing over another one sends only the up event.
        GameObject* click = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
        if (p.pointerPress && p.pointerPress == click && p.eligibleForClick) {
            ++p.clickCount;
            ExecuteEvents::Execute<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(p); });
        }
        if (p.pointerDrag && p.dragging)
            ExecuteEvents::Execute<IEndDragHandler>(p.pointerDrag, [&](IEndDragHandler& h) { h.OnEndDrag(p); });
        // Cleared after the handlers have run, so OnEndDrag still sees the dragging state and its
        // targets.
        p.pressed = false;
        p.dragging = false;
        p.eligibleForClick = false;
        p.pointerPress = p.rawPointerPress = p.pointerDrag = nullptr;
        if (id >= 0) SetEnter(p, nullptr);
    }

    // Saved back as weak references, because the objects may be destroyed before this pointer is
    // processed again.
    st.enter = p.pointerEnter;
    st.press = p.pointerPress;
    st.rawPress = p.rawPointerPress;
    st.drag = p.pointerDrag;
}

}  // namespace engine
