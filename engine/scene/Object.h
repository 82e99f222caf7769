#pragma once
// Base of scene objects and components: liveness that outlasts destruction, so a stale
// pointer held in a WeakRef reads as absent instead of dangling.
#include <memory>

#include "engine/core/LifeGuard.h"

namespace engine {

class Object {
public:
    Object() = default;
    virtual ~Object() { life_.End(); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // False once destroyed (also for DestroyImmediate, before the memory is released).
    bool IsAlive() const { return life_.IsAlive(); }
    engine::LifeToken LifeToken() const { return life_.Token(); }

protected:
    void MarkDestroyed() { life_.End(); }

private:
    LifeGuard life_;
};

// A non-owning reference that turns empty when its object is destroyed.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* p) : p_(p), life_(p ? p->LifeToken() : nullptr) {}  // NOLINT: implicit by design
    T* Get() const { return (p_ && life_ && *life_) ? p_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const T* o) const { return Get() == o; }

private:
    T* p_ = nullptr;
    engine::LifeToken life_;
};

}  // namespace engine
