#pragma once
// Components: the behaviour attached to scene objects. The engine calls, per component:
//   Awake        when created on an active object (or when its object first becomes active)
//   OnEnable     after Awake and whenever it becomes active and enabled again
//   Start        once, before its first FixedUpdate or Update
//   FixedUpdate  every physics step (0.02 s);  Update / LateUpdate  every frame
//   OnDisable    when deactivated or disabled; OnDestroy when destroyed
// Exceptions thrown from any of these are logged and the loop goes on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>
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

namespace detail {
constexpr std::ptrdiff_t NotA = PTRDIFF_MIN;
// This thread's memo of component casts: the offset of the target within an object of the
// given dynamic type, NotA when it is none; false when that pair was not seen yet.
bool KnownCast(const std::type_info& type, const std::type_info& target, std::ptrdiff_t& offset);
void RememberCast(const std::type_info& type, const std::type_info& target, std::ptrdiff_t offset);
}  // namespace detail

// dynamic_cast<T*>(c), remembered per dynamic type: component lists are searched by type
// many times a step, and a failing dynamic_cast compares type names as strings at every level
// of the class tree. Whether an object of a given most-derived type is a T, and where its T
// part sits, never changes, so it is worked out once per pair of types and thread. (Every
// component type is linked into the program: no type information is unloaded under the memo.)
template <class T>
T* ComponentCast(Component* c) {
    static_assert(std::is_polymorphic_v<T>);
    if constexpr (std::is_base_of_v<T, Component>) {
        return c;
    } else {
        if (!c) return nullptr;
        const std::type_info& type = typeid(*c);
        std::ptrdiff_t offset = 0;
        if (!detail::KnownCast(type, typeid(T), offset)) {
            T* t = dynamic_cast<T*>(c);
            detail::RememberCast(type, typeid(T),
                                 t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : detail::NotA);
            return t;
        }
        return offset == detail::NotA ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offset);
    }
}

}  // namespace engine
