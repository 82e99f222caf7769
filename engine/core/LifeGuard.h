#pragma once
// For work handed out by an owner that may run after the owner is gone: a button's click, a
// queued main-thread action, an SDK's late answer. The owner holds a LifeGuard (an engine
// Object has one already: Object::LifeToken()); what it hands out is wrapped in Guarded and
// does nothing once the owner has ended.
//
//   life.Guard([this](int code) { Handle(code); })        // or engine::Guarded(token, f)
//
// The flag is read where the wrapped callable runs and written where the owner ends, so run
// it on the owner's thread: an answer arriving on a worker posts the guarded callable to the
// main thread rather than calling it there.
#include <memory>
#include <utility>

namespace engine {

using LifeToken = std::shared_ptr<const bool>;

// Whether the owner of a token is still there; keeps nothing alive.
class LifeWatch {
public:
    LifeWatch() = default;
    LifeWatch(const LifeToken& token) : life_(token) {}  // NOLINT: implicit by design
    bool IsAlive() const {
        auto l = life_.lock();
        return l && *l;
    }
    explicit operator bool() const { return IsAlive(); }

private:
    std::weak_ptr<const bool> life_;
};

// f, called with whatever arguments it takes while the token's owner lives; afterwards a
// call does nothing. What f returns is dropped.
template <class F>
auto Guarded(const LifeToken& token, F f) {
    return [watch = LifeWatch(token), f = std::move(f)](auto&&... args) {
        if (watch.IsAlive()) f(std::forward<decltype(args)>(args)...);
    };
}

// The owner's side: alive from construction until End() or destruction. An owner whose
// teardown may reach code that checks the guard calls End() first thing in its destructor.
class LifeGuard {
public:
    LifeGuard() : alive_(std::make_shared<bool>(true)) {}
    ~LifeGuard() { End(); }
    LifeGuard(const LifeGuard&) = delete;
    LifeGuard& operator=(const LifeGuard&) = delete;

    bool IsAlive() const { return *alive_; }
    void End() { *alive_ = false; }
    LifeToken Token() const { return alive_; }
    template <class F>
    auto Guard(F f) const {
        return Guarded(alive_, std::move(f));
    }

private:
    std::shared_ptr<bool> alive_;
};

}  // namespace engine
