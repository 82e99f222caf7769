#pragma once
// Components: the behaviour attached to scene objects. The engine calls, per component:
//   Awake        when created on an active object (or when its object first becomes active)
//   OnEnable     after Awake and whenever it becomes active and enabled again
//   Start        once, before its first FixedUpdate or Update
//   FixedUpdate  every physics step (0.02 s);  Update / LateUpdate  every frame
//   OnDisable    when deactivated or disabled; OnDestroy when destroyed
// Exceptions thrown from any of these are logged and the loop goes on.
#include <string>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/scene/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Collider;  // engine/physics

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool e);
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;

    // Starts a routine hosted by this component; its first step runs now. A routine
    // started on an inactive or disabled host does not run and the handle is empty.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle) { handle.Stop(); }
    void StopAllRoutines();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    // Lower runs first within each pass; equal orders keep creation order.
    virtual int ExecutionOrder() const { return 0; }

    // Which of the per-frame callbacks this type overrides; lets the loop skip the rest.
    enum Callbacks : unsigned { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4, kAll = 7 };
    virtual unsigned UsedCallbacks() const { return kAll; }

private:
    friend class GameObject;
    friend class World;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool onEnableCalled_ = false;  // between OnEnable and OnDisable
    bool destroying_ = false;
    long long serial_ = 0;         // creation order, for stable ordering
};

}  // namespace engine
