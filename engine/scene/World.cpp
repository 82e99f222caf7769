/*
 * Keeps the live objects and components, calls their lifecycle callbacks and runs the frame. Flags
 * on each component record how far it has come (awoken, enabled, started, destroying), and the
 * callbacks are chosen from those flags, which are set before the call so that nested changes do
 * not repeat it. Destruction has two stages: DestroyNow runs the callbacks and unlinks, while
 * ReleaseMemory frees later, so pointers held by running code stay valid until then. Changes to
 * structure or activation raise a version number that makes cached lookups stale.
 */
#include "engine/scene/World.h"

#include <algorithm>

#include "engine/core/Files.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
std::unique_ptr<World>& CurrentPtr() {
    static std::unique_ptr<World> w;
    return w;
}

// Logs what a callback throws and carries on, so one failing component does not end the frame.
// Flags set before the call stay set, so a failed Awake or Start is not tried again.
template <class F>
void Guard(Component& c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string("Exception in ") + what + " of " + ComponentRegistry::NameOf(c) + " on \"" +
                   c.gameObject().name() + "\": " + e.what());
    } catch (...) {
        Log::Error(std::string("Exception in ") + what + " of " + ComponentRegistry::NameOf(c) + " on \"" +
                   c.gameObject().name() + "\"");
    }
}

// Callbacks may add or remove components, which would invalidate a loop over the object's own
// list.
std::vector<Component*> Snapshot(const GameObject& g) {
    std::vector<Component*> out;
    out.reserve(g.components().size());
    for (auto& c : g.components()) out.push_back(c.get());
    return out;
}

// Lists a parent before its children, in sibling order, starting with go itself.
void CollectSubtree(GameObject& go, std::vector<GameObject*>& out) {
    out.push_back(&go);
    for (Transform* c : go.transform().children()) CollectSubtree(c->gameObject(), out);
}
}  // namespace

// ---- world ----

World& World::Current() {
    auto& w = CurrentPtr();
    if (!w) w.reset(new World());
    return *w;
}

// The old world stays current during the teardown, so callbacks that ask for World::Current()
// still reach it. Systems hear of the unload while the objects exist.
void World::ResetCurrent() {
    auto& w = CurrentPtr();
    if (w) {
        for (auto& [t, s] : w->systems_) s->OnSceneUnload();
        // A copy, because DestroyNow erases from roots_.
        auto roots = w->roots_;
        for (GameObject* r : roots) w->DestroyNow(r);
        w->routines_.StopAll();
        w->ReleaseMemory();
    }
    w.reset(new World());
}

World::World() = default;
// Frees the routine frames before any member is destroyed, so locals in them go while objects and
// systems still exist.
World::~World() { routines_.DestroyAll(); }

// Systems with equal order keep the order in which they were added. The plain pointers in
// stepOrder_ stay valid because moving the unique_ptr does not move the system.
void World::AddSystem(std::type_index t, std::unique_ptr<System> s) {
    stepOrder_.push_back(s.get());
    std::stable_sort(stepOrder_.begin(), stepOrder_.end(),
                     [](System* a, System* b) { return a->StepOrder() < b->StepOrder(); });
    systems_[t] = std::move(s);
}

void World::Register(GameObject* go, std::unique_ptr<GameObject> owned) {
    objects_.push_back(std::move(owned));
    roots_.push_back(go);
}

// Call this after parent links have changed, since it tests the current parent. Remaining roots
// keep their order, and objects that have just lost their parent are appended in creation order.
void World::RootsChanged() {
    StructureChanged();
    std::erase_if(roots_, [](GameObject* g) { return g->transform().parent() != nullptr || g->isDestroying(); });
    for (auto& o : objects_) {
        GameObject* g = o.get();
        if (!g || g->isDestroying() || g->transform().parent()) continue;
        if (std::find(roots_.begin(), roots_.end(), g) == roots_.end()) roots_.push_back(g);
    }
}

// Walks depth first with its own stack. Children are pushed in reverse so that the first is popped
// first: roots A (with A1, A2) and B are visited as A, A1, A2, B. An inactive object hides its
// whole subtree, so testing activeSelf alone is enough.
GameObject* World::Find(const std::string& name) const {
    std::vector<GameObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        if (g->isDestroying() || !g->activeSelf()) continue;
        if (g->name() == name) return g;
        auto& ch = g->transform().children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
    return nullptr;
}

GameObject* World::FindWithTag(const std::string& tag) const {
    auto all = FindAllWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

std::vector<GameObject*> World::FindAllWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    std::vector<GameObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        if (g->isDestroying() || !g->activeSelf()) continue;
        if (g->tag() == tag) out.push_back(g);
        auto& ch = g->transform().children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
    return out;
}

void World::OnComponentAdded(Component* c) {
    StructureChanged();
    components_.push_back(c);
    componentsDirty_ = true;
    // Queued even when inactive; RunStarts keeps the entry until the component can start.
    pendingStart_.push_back(c);
    // While content is being built, Awake and OnEnable are left to a later activation.
    if (constructing_ > 0) return;
    GameObject& go = c->gameObject();
    if (!go.activeInHierarchy()) return;
    c->awoken_ = true;
    Guard(*c, "Awake", [&] { c->Awake(); });
    // Awake may have disabled, destroyed or deactivated the component, or already caused OnEnable,
    // so each condition is read again.
    if (c->enabled_ && !c->destroying_ && go.activeInHierarchy() && !c->onEnableCalled_) {
        c->onEnableCalled_ = true;
        Guard(*c, "OnEnable", [&] { c->OnEnable(); });
    }
}

void World::Activate(GameObject& root) {
    std::vector<GameObject*> objs;
    CollectSubtree(root, objs);
    for (GameObject* g : objs) {
        // Tested for each object in turn, because a callback on an earlier one may have switched
        // off or destroyed this one.
        if (g->isDestroying() || !g->activeInHierarchy()) continue;
        // A snapshot: a component may destroy itself (or add others) while waking; destroyed
        // components stay in memory until the frame ends, so the pointers stay valid.
        for (Component* c : Snapshot(*g)) {
            if (c->destroying_) continue;
            if (!c->awoken_) {
                c->awoken_ = true;
                Guard(*c, "Awake", [&] { c->Awake(); });
            }
            if (c->enabled_ && !c->destroying_ && !c->onEnableCalled_ && g->activeInHierarchy()) {
                c->onEnableCalled_ = true;
                Guard(*c, "OnEnable", [&] { c->OnEnable(); });
            }
        }
    }
}

// OnDisable goes only to components that had OnEnable, while routines are stopped for the others
// too. When not destroying, objects that are still active in the hierarchy are passed over.
void World::Deactivate(GameObject& root, bool destroying) {
    std::vector<GameObject*> objs;
    CollectSubtree(root, objs);
    for (GameObject* g : objs) {
        if (!destroying && g->activeInHierarchy()) continue;
        for (Component* c : Snapshot(*g)) {
            if (c->onEnableCalled_) {
                c->onEnableCalled_ = false;
                Guard(*c, "OnDisable", [&] { c->OnDisable(); });
            }
            routines_.Stop(*c);
        }
    }
}

void World::ActivationChanged(GameObject& go) {
    StructureChanged();
    if (go.activeInHierarchy()) Activate(go);
    else Deactivate(go, false);
}

void World::EnabledChanged(Component& c) {
    StructureChanged();
    if (constructing_ > 0 || !c.gameObject().activeInHierarchy()) return;
    if (c.enabled_) {
        // A component that was disabled while its object woke may get its Awake only now, on first
        // being enabled.
        if (!c.awoken_) {
            c.awoken_ = true;
            Guard(c, "Awake", [&] { c.Awake(); });
        }
        if (!c.onEnableCalled_ && c.enabled_) {
            c.onEnableCalled_ = true;
            Guard(c, "OnEnable", [&] { c.OnEnable(); });
        }
    } else {
        if (c.onEnableCalled_) {
            c.onEnableCalled_ = false;
            Guard(c, "OnDisable", [&] { c.OnDisable(); });
        }
        routines_.Stop(c);
    }
}

// The same object may be queued twice before the flush; DestroyNow ignores the second request
// because destroying_ is set by then.
void World::ScheduleDestroy(GameObject* go) {
    if (!go->isDestroying()) destroyQueue_.push_back(go);
}
void World::ScheduleDestroy(Component* c) {
    if (!c->destroying_) destroyComponentQueue_.push_back(c);
}

// Order matters: OnDisable runs over the whole subtree, then OnDestroy, and only then are the
// objects marked and the top one unlinked. OnDestroy handlers can thus still reach their object
// and its relatives.
void World::DestroyNow(GameObject* go) {
    StructureChanged();
    if (!go || go->isDestroying()) return;
    Deactivate(*go, true);
    std::vector<GameObject*> objs;
    // Gathered after Deactivate, whose OnDisable callbacks may have changed the children.
    CollectSubtree(*go, objs);
    for (GameObject* g : objs) {
        for (Component* c : Snapshot(*g)) {
            if (c->destroying_) continue;
            c->destroying_ = true;
            // A component that was never awake gets no OnDestroy.
            if (c->awoken_) Guard(*c, "OnDestroy", [&] { c->OnDestroy(); });
            c->MarkDestroyed();
        }
    }
    for (GameObject* g : objs) {
        g->destroying_ = true;
        g->MarkDestroyed();
    }
    if (Transform* p = go->transform_.parent_) std::erase(p->children_, &go->transform_);
    std::erase(roots_, go);
    releasePending_ = true;
}

void World::DestroyNow(Component* c) {
    StructureChanged();
    if (!c || c->destroying_) return;
    if (c->onEnableCalled_) {
        c->onEnableCalled_ = false;
        Guard(*c, "OnDisable", [&] { c->OnDisable(); });
    }
    routines_.Stop(*c);
    c->destroying_ = true;
    if (c->awoken_) Guard(*c, "OnDestroy", [&] { c->OnDestroy(); });
    c->MarkDestroyed();
    auto& list = c->owner_->components_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == c) {
            // Ownership moves to the graveyard instead of ending here, since the component may be
            // destroying itself from one of its own methods.
            graveyard_.push_back(std::move(*it));
            list.erase(it);
            break;
        }
    releasePending_ = true;
}

void World::FlushDestroyed() {
    // Destroying may queue more destroys (OnDestroy handlers); drain until quiet.
    while (!destroyQueue_.empty() || !destroyComponentQueue_.empty()) {
        // The batch is moved out first, because OnDestroy handlers may push to the member queue
        // while this loop runs.
        auto comps = std::move(destroyComponentQueue_);
        destroyComponentQueue_.clear();
        for (auto& c : comps)
            if (Component* p = c.Get()) DestroyNow(p);
        auto objs = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& g : objs)
            if (GameObject* p = g.Get()) DestroyNow(p);
    }
}

void World::ReleaseMemory() {
    routines_.Collect();
    if (!releasePending_) return;
    releasePending_ = false;
    // These lists must be purged before the memory goes, as the tests read destroying_ from the
    // components themselves.
    std::erase_if(components_, [](Component* c) { return c->destroying_; });
    std::erase_if(pendingStart_, [](Component* c) { return c->destroying_; });
    graveyard_.clear();
    for (auto& o : objects_)
        if (o && o->isDestroying()) o.reset();
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return !o; });
}

// ---- the loop ----

void World::SortComponentsIfNeeded() {
    if (!componentsDirty_) return;
    componentsDirty_ = false;
    std::erase_if(components_, [](Component* c) { return c->destroying_; });
    std::stable_sort(components_.begin(), components_.end(), [](Component* a, Component* b) {
        int oa = a->ExecutionOrder(), ob = b->ExecutionOrder();
        return oa != ob ? oa < ob : a->serial_ < b->serial_;
    });
}

template <class F>
void World::ForEachComponent(unsigned callback, F&& f) {
    SortComponentsIfNeeded();
    // The count is fixed here, so components added by a callback wait for the next walk; indexing
    // survives the list growing.
    size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        // Requiring started_ keeps FixedUpdate, Update and LateUpdate from running before Start.
        if (c->destroying_ || !c->started_ || !(c->UsedCallbacks() & callback)) continue;
        if (!c->isActiveAndEnabled()) continue;
        f(c);
    }
}

void World::CallStart(Component& c) {
    if (c.started_ || c.destroying_ || !c.isActiveAndEnabled()) return;
    c.started_ = true;
    Guard(c, "Start", [&] { c.Start(); });
}

// Inactive components stay queued and start in the first pass that finds them active and enabled.
void World::RunStarts() {
    if (pendingStart_.empty()) return;
    // Start may add components; they start in the same pass.
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        if (!c->destroying_ && !c->started_ && c->isActiveAndEnabled()) CallStart(*c);
    }
    std::erase_if(pendingStart_, [](Component* c) { return c->destroying_ || c->started_; });
}

void World::PhysicsStep() {
    auto& t = Time::Mutable();
    inStep_ = true;
    t.inFixed = true;
    t.fixedStepCount++;
    // Multiplied from the step count rather than summed, so rounding errors do not pile up: at
    // 0.02 s, step 50 gives about 1 s.
    t.fixedTime = t.fixedStepCount * static_cast<double>(Time::FixedDeltaTime);
    RunStarts();
    ForEachComponent(Component::kFixedUpdate, [](Component* c) {
        Guard(*c, "FixedUpdate", [&] { c->FixedUpdate(); });
    });
    routines_.Run(WaitKind::FixedStep);
    // An index loop, because a step may create a system and so grow stepOrder_.
    for (size_t i = 0; i < stepOrder_.size(); ++i) {
        System* s = stepOrder_[i];
        try {
            s->PhysicsStep();
        } catch (const std::exception& e) {
            Log::Error(std::string("Exception in physics step: ") + e.what());
        }
    }
    t.inFixed = false;
    inStep_ = false;
}

// A negative delta counts as 0. With a delta of 2 s and timeScale 0.5, unscaledTime gains 2 s but
// game time only 1/3 * 0.5, about 0.167 s.
void World::RunFrame(double unscaledDelta) {
    auto& t = Time::Mutable();
    if (unscaledDelta < 0) unscaledDelta = 0;
    t.frameCount++;
    t.unscaledDeltaTime = static_cast<float>(unscaledDelta);
    t.unscaledTime += unscaledDelta;
    // A stalled frame advances game time by at most a third of a second.
    double scaled = std::min(unscaledDelta, 1.0 / 3.0) * t.timeScale;
    t.deltaTime = static_cast<float>(scaled);
    t.time += scaled;

    // Fed with scaled time, so slow motion also slows physics; a frame may run no step or several.
    int steps = stepper_.Advance(scaled);
    for (int i = 0; i < steps; ++i) PhysicsStep();

    Input::BeginFrame();
    // Needed besides the call in PhysicsStep, since a frame may have no physics step and
    // FixedUpdate may have added components.
    RunStarts();
    ForEachComponent(Component::kUpdate, [](Component* c) { Guard(*c, "Update", [&] { c->Update(); }); });
    routines_.Run(WaitKind::NextFrame);
    ForEachComponent(Component::kLateUpdate, [](Component* c) {
        Guard(*c, "LateUpdate", [&] { c->LateUpdate(); });
    });
    if (render_) {
        try {
            render_();
        } catch (const std::exception& e) {
            Log::Error(std::string("Exception in render: ") + e.what());
        }
    }
    inEndOfFrame_ = true;
    routines_.Run(WaitKind::EndOfFrame);
    inEndOfFrame_ = false;
    // Objects queued during the frame live until here; their callbacks run first, and then the
    // memory is freed.
    FlushDestroyed();
    ReleaseMemory();
}

void World::ReportPause(bool paused) {
    // Repeated reports are passed on as the platform sends them; listeners decide.
    paused_ = paused;
    SortComponentsIfNeeded();
    // Works on a copy, as listeners may add components. Unlike the frame callbacks, this one also
    // reaches components that have not started.
    auto list = components_;
    for (Component* c : list)
        if (!c->destroying_ && c->isActiveAndEnabled())
            Guard(*c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
    // What the listeners saved on the way out must be on disk before the app is suspended.
    if (paused) SaveQueue::Flush();
}

void World::ReportQuit() {
    SortComponentsIfNeeded();
    auto list = components_;
    for (Component* c : list)
        if (!c->destroying_ && c->isActiveAndEnabled())
            Guard(*c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
    // Flushed after the listeners, so that what they queued for saving is included.
    SaveQueue::Flush();
}

}  // namespace engine
