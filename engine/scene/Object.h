#pragma once
// Base of scene objects and components: liveness that outlasts destruction, so a stale
// pointer held in a WeakRef reads as absent instead of dangling.
#include <memory>

namespace engine {

class Object {
public:
    Object() : alive_(std::make_shared<bool>(true)) {}
    virtual ~Object() { *alive_ = false; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // False once destroyed (also for DestroyImmediate, before the memory is released).
    bool IsAlive() const { return *alive_; }
    std::shared_ptr<const bool> LifeToken() const { return alive_; }

protected:
    void MarkDestroyed() { *alive_ = false; }

private:
    std::shared_ptr<bool> alive_;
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
    std::shared_ptr<const bool> life_;
};

}  // namespace engine
