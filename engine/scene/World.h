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
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"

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

// Component types content can name, with their reflection tables.
class ComponentRegistry {
public:
    using Factory = Component* (*)(GameObject&);
    struct Entry {
        Factory create;
        const TypeInfo* type;
    };
    template <class T>
    static void Register() {
        Add(TypeNameOf<T>(), {[](GameObject& g) -> Component* { return g.AddComponent<T>(); },
                              &TypeOf<T>()});
    }
    static void Add(const std::string& name, Entry e);
    static const Entry* Find(const std::string& name);
    // The table of a live component, found by its dynamic type.
    static const TypeInfo* TypeOfComponent(const Component& c);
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
                    if (auto* t = dynamic_cast<T*>(c)) slot.second.push_back(t);
            slot.first = structureVersion_;
        }
        std::vector<T*> out;
        out.reserve(slot.second.size());
        for (void* p : slot.second) out.push_back(static_cast<T*>(p));
        return out;
    }
    // Anything that changes which components a lookup finds bumps this.
    void StructureChanged() { ++structureVersion_; }
    size_t objectCount() const { return objects_.size(); }

    // ---- scenes ----
    // Destroys every object not marked to survive, then builds the scene's objects.
    // Returns false (logged) when the scene resource is missing or unreadable.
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

    // ---- the loop ----
    // Runs one frame with the given real (unscaled) delta in seconds.
    void RunFrame(double unscaledDelta);
    // Render callback between LateUpdate and end-of-frame routines (set by a renderer).
    void SetRenderCallback(std::function<void()> cb) { render_ = std::move(cb); }
    // Application status from the host.
    void ReportPause(bool paused);
    void ReportQuit();
    bool inPhysicsStep() const { return inStep_; }
    bool inEndOfFrame() const { return inEndOfFrame_; }

    // ---- used by objects, components and routines ----
    void Register(GameObject* go, std::unique_ptr<GameObject> owned);
    void OnComponentAdded(Component* c);
    void ScheduleDestroy(GameObject* go);
    void ScheduleDestroy(Component* c);
    void DestroyNow(GameObject* go);
    void DestroyNow(Component* c);
    void ActivationChanged(GameObject& go);  // after SetActive: awake/enable/disable as due
    // Content building: components added inside wake only when the tree is activated.
    void BeginConstruction() { ++constructing_; }
    void EndConstruction() { --constructing_; }
    void Bury(std::unique_ptr<Component> c) { graveyard_.push_back(std::move(c)); }
    void EnabledChanged(Component& c);
    void RootsChanged();  // parenting changed
    RoutineHandle StartRoutine(Component& host, Routine r);
    void StopRoutines(Component& host);
    void ResumeRoutine(const std::shared_ptr<RoutineState>& s);
    void CallStart(Component& c);
    long long NextSerial() { return ++serial_; }

private:
    World();
    void AddSystem(std::type_index t, std::unique_ptr<System> s);
    void PhysicsStep();
    void RunStarts();
    void RunRoutines(WaitKind phase);
    void FlushDestroyed();
    void ReleaseMemory();
    void CollectRoutines();
    void StopAllRoutinesNow();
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
    std::vector<std::shared_ptr<RoutineState>> routines_;
    std::map<std::type_index, std::unique_ptr<System>> systems_;
    std::vector<System*> stepOrder_;
    std::function<void()> render_;
    FixedStepper stepper_;
    std::string sceneName_;
    long long serial_ = 0;
    bool inStep_ = false;
    bool inEndOfFrame_ = false;
    int constructing_ = 0;  // while > 0, new components wait for activation to wake
    std::vector<std::unique_ptr<Component>> graveyard_;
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
