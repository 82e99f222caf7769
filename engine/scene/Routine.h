#pragma once
// Routines: C++20 coroutines hosted by a component. A routine says which clock it waits on:
//   co_await engine::NextFrame{};          next frame, after Update
//   co_await engine::EndOfFrame{};         end of this frame, after drawing
//   co_await engine::NextFixedUpdate{};    next physics step, after FixedUpdate
//   co_await engine::WaitSeconds{1.5};     game time (scaled; never ends at time scale 0)
//   co_await engine::WaitRealSeconds{1.5}; real time (unscaled)
//   co_await engine::WaitUntil{pred};      first frame on which pred() is true
//   co_await OtherRoutine();               runs the other routine to its end first
// The first step runs inside StartRoutine. A routine ends when it returns, when its host is
// disabled or destroyed, or when stopped through its handle. What it throws is logged.
// A capturing lambda coroutine keeps its captures in the lambda object, not in the routine:
// the lambda must outlive the routine (never start one from a temporary lambda). Free
// functions and members taking their arguments by value have no such trap.
#include <coroutine>
#include <functional>
#include <memory>

namespace engine {

class Component;

enum class WaitKind { None, NextFrame, EndOfFrame, FixedStep, GameSeconds, RealSeconds, Until };

struct RoutineState {
    Component* host = nullptr;
    std::coroutine_handle<> root;
    std::coroutine_handle<> leaf;  // innermost routine to resume
    WaitKind wait = WaitKind::None;
    double until = 0;              // clock value at which a seconds wait ends
    long long stamp = 0;           // frame or step count at which the wait began
    std::function<bool()> predicate;
    bool done = false;
    bool running = false;  // inside resume: its frame must not be destroyed now
};

class Routine {
public:
    struct promise_type {
        std::shared_ptr<RoutineState> state;
        std::coroutine_handle<> parent;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    explicit Routine(std::coroutine_handle<promise_type> h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = o.h_;
            o.h_ = nullptr;
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() { Reset(); }
    explicit operator bool() const { return static_cast<bool>(h_); }

    // Awaiting a routine inside another runs it at once, to its end.
    bool await_ready() const noexcept { return !h_; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent);
    void await_resume() const noexcept {}

    std::coroutine_handle<promise_type> Release() {
        auto h = h_;
        h_ = nullptr;
        return h;
    }

private:
    void Reset() {
        if (h_) h_.destroy();
        h_ = nullptr;
    }
    std::coroutine_handle<promise_type> h_;
};

// A handle to a started routine; it does not keep the routine alive.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> s) : s_(std::move(s)) {}
    bool IsRunning() const;
    void Stop();
    explicit operator bool() const { return IsRunning(); }

private:
    std::weak_ptr<RoutineState> s_;
};

namespace detail {
struct WaitBase {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
    static RoutineState& StateOf(std::coroutine_handle<Routine::promise_type> h) {
        return *h.promise().state;
    }
};
void BeginWait(RoutineState& s, WaitKind kind, double seconds = 0);
}  // namespace detail

struct NextFrame : detail::WaitBase {
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) {
        detail::BeginWait(StateOf(h), WaitKind::NextFrame);
    }
};
struct EndOfFrame : detail::WaitBase {
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) {
        detail::BeginWait(StateOf(h), WaitKind::EndOfFrame);
    }
};
struct NextFixedUpdate : detail::WaitBase {
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) {
        detail::BeginWait(StateOf(h), WaitKind::FixedStep);
    }
};
struct WaitSeconds : detail::WaitBase {
    double seconds;
    explicit WaitSeconds(double s) : seconds(s) {}
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) {
        detail::BeginWait(StateOf(h), WaitKind::GameSeconds, seconds);
    }
};
struct WaitRealSeconds : detail::WaitBase {
    double seconds;
    explicit WaitRealSeconds(double s) : seconds(s) {}
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) {
        detail::BeginWait(StateOf(h), WaitKind::RealSeconds, seconds);
    }
};
struct WaitUntil : detail::WaitBase {
    std::function<bool()> predicate;
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const { return !predicate || predicate(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) {
        StateOf(h).predicate = predicate;
        detail::BeginWait(StateOf(h), WaitKind::Until);
    }
};

}  // namespace engine
