#pragma once
// The world: every live object, the loaded scene, engine systems, routines, and the one
// frame loop. There is one current world per process; test fixtures reset it.
//
// One frame (RunFrame):
//   time advance -> physics steps (0..n, fixed 0.02 s): Start of new components ->
//     FixedUpdate -> routines awaiting a step -> systems' physics steps in order
//     (rigid bodies, rope, reports, triggers)
//   -> input update -> Start -> Update -> routines awaiting a frame or seconds
//   -> LateUpdate -> render -> routines awaiting end of frame -> deferred destroys
//
// This header is what components, systems and hosts use. The hooks through which objects,
// components and content building report to the world are in WorldInternal.h.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RoutineScheduler.h"

namespace engine {

// Engine modules (physics, rope, rendering) hook into the loop as systems.
class System {
public:
    virtual ~System() = default;
    // Physics-step order: lower first. Rigid bodies 100, rope 200, triggers 300.
    virtual int StepOrder() const { return 0; }
    virtual void PhysicsStep() {}
    // Called before a scene's objects are destroyed on a scene load, and on world reset.
    virtual void OnSceneUnload() {}
};

class World {
public:
    static World& Current();
    // Destroys everything and starts a fresh world (tests, and the host at start-up).
    static void ResetCurrent();

    ~World();

    // ---- objects ----
    const std::vector<GameObject*>& roots() const { return roots_; }
    GameObject* Find(const std::string& name) const;
    GameObject* FindWithTag(const std::string& tag) const;
    std::vector<GameObject*> FindAllWithTag(const std::string& tag) const;
    // In creation order. Results are kept until objects, components or their activation
    // change, so per-frame lookups (canvases, cameras) cost no scan.
    template <class T>
    std::vector<T*> FindComponents(bool includeInactive) const {
        auto& slot = findCache_[includeInactive ? 1 : 0][std::type_index(typeid(T))];
        if (slot.first != structureVersion_) {
            slot.second.clear();
            for (Component* c : components_)
                if (!c->destroying_ && (includeInactive || c->isActiveAndEnabled()))
                    if (auto* t = ComponentCast<T>(c)) slot.second.push_back(t);
            slot.first = structureVersion_;
        }
        std::vector<T*> out;
        out.reserve(slot.second.size());
        for (void* p : slot.second) out.push_back(static_cast<T*>(p));
        return out;
    }
    size_t objectCount() const { return objects_.size(); }

    // ---- scenes ----
    // Destroys every object not marked to survive, then builds the scene's objects.
    // Returns false (logged) when the scene resource is missing or unreadable. Defined with
    // the content that builds scenes (engine/content/SceneLoading.cpp).
    bool LoadScene(const std::string& resourcePath);
    const std::string& sceneName() const { return sceneName_; }

    // ---- systems ----
    template <class T>
    T& GetSystem() {
        auto it = systems_.find(std::type_index(typeid(T)));
        if (it != systems_.end()) return static_cast<T&>(*it->second);
        auto s = std::make_unique<T>();
        T& ref = *s;
        AddSystem(std::type_index(typeid(T)), std::move(s));
        return ref;
    }
    template <class T>
    T* FindSystem() const {
        auto it = systems_.find(std::type_index(typeid(T)));
        return it == systems_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // ---- the loop (hosts) ----
    // Runs one frame with the given real (unscaled) delta in seconds.
    void RunFrame(double unscaledDelta);
    // Render callback between LateUpdate and end-of-frame routines (set by a renderer).
    void SetRenderCallback(std::function<void()> cb) { render_ = std::move(cb); }
    // Application status from the host.
    void ReportPause(bool paused);
    void ReportQuit();
    bool inPhysicsStep() const { return inStep_; }
    bool inEndOfFrame() const { return inEndOfFrame_; }

private:
    friend class WorldInternal;  // the hooks below, for objects, components and content
    World();
    void Register(GameObject* go, std::unique_ptr<GameObject> owned);
    long long NextSerial() { return ++serial_; }
    void OnComponentAdded(Component* c);
    void ScheduleDestroy(GameObject* go);
    void ScheduleDestroy(Component* c);
    void DestroyNow(GameObject* go);
    void DestroyNow(Component* c);
    void ActivationChanged(GameObject& go);
    void EnabledChanged(Component& c);
    void RootsChanged();
    void StructureChanged() { ++structureVersion_; }
    void CallStart(Component& c);
    void AddSystem(std::type_index t, std::unique_ptr<System> s);
    void PhysicsStep();
    void RunStarts();
    void FlushDestroyed();
    void ReleaseMemory();
    void SortComponentsIfNeeded();
    void Deactivate(GameObject& go, bool destroying);
    void Activate(GameObject& go);
    template <class F>
    void ForEachComponent(unsigned callback, F&& f);

    mutable std::unordered_map<std::type_index, std::pair<long long, std::vector<void*>>> findCache_[2];
    long long structureVersion_ = 1;  // a new cache slot (version 0) is always stale
    std::vector<std::unique_ptr<GameObject>> objects_;  // ownership, creation order
    std::vector<GameObject*> roots_;
    std::vector<Component*> components_;                // iteration order
    bool componentsDirty_ = false;
    std::vector<Component*> pendingStart_;
    std::vector<WeakRef<GameObject>> destroyQueue_;
    std::vector<WeakRef<Component>> destroyComponentQueue_;
    bool releasePending_ = false;
    RoutineScheduler routines_;
    std::map<std::type_index, std::unique_ptr<System>> systems_;
    std::vector<System*> stepOrder_;
    std::function<void()> render_;
    FixedStepper stepper_;
    std::string sceneName_;
    long long serial_ = 0;
    bool inStep_ = false;
    bool inEndOfFrame_ = false;
    int constructing_ = 0;  // while > 0, new components wait for activation to wake
    std::vector<std::unique_ptr<Component>> graveyard_;  // destroyed, freed at frame end
    bool paused_ = false;
};

template <class T>
T* GameObject::FindObjectOfType(bool includeInactive) {
    auto all = World::Current().FindComponents<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
}
template <class T>
std::vector<T*> GameObject::FindObjectsOfType(bool includeInactive) {
    return World::Current().FindComponents<T>(includeInactive);
}

}  // namespace engine
