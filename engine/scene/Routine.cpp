/*
 * Drives nested coroutines that share one RoutineState, whose leaf is the innermost routine to
 * resume. Awaiting a routine makes it the leaf, finishing it returns control to its parent, and
 * BeginWait records what the chain waits for.
 */
#include "engine/scene/Routine.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/World.h"

namespace engine {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    // Control passes straight to the parent, unless done was set meanwhile; then the parent stays
    // suspended.
    if (p.parent && p.state && !p.state->done) {
        p.state->leaf = p.parent;
        return p.parent;
    }
    if (p.state && !p.parent) p.state->done = true;
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Exception in routine: ") + e.what());
    } catch (...) {
        Log::Error("Exception in routine");
    }
    // The state is shared, so an exception in a nested routine also ends its parents: the final
    // awaiter sees done and does not resume them.
    if (state) state->done = true;
}

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<promise_type> parent) {
    auto& cp = h_.promise();
    cp.state = parent.promise().state;
    cp.parent = parent;
    cp.state->leaf = h_;
    return h_;
}

bool RoutineHandle::IsRunning() const {
    auto s = s_.lock();
    return s && !s->done;
}

void RoutineHandle::Stop() {
    if (auto s = s_.lock()) s->done = true;  // the world releases the frame at a safe point
}

namespace detail {
void BeginWait(RoutineState& s, WaitKind kind, double seconds) {
    s.wait = kind;
    auto& t = Time::Mutable();
    switch (kind) {
        case WaitKind::NextFrame: s.stamp = t.frameCount + 1; break;
        // A wait begun during frame 10 is stamped 10, but 11 if the end-of-frame pass is already
        // running.
        case WaitKind::EndOfFrame: s.stamp = t.frameCount + (World::Current().inEndOfFrame() ? 1 : 0); break;
        case WaitKind::FixedStep: s.stamp = t.fixedStepCount + 1; break;
        case WaitKind::GameSeconds: s.until = t.time + seconds; s.stamp = t.frameCount; break;
        case WaitKind::RealSeconds: s.until = t.unscaledTime + seconds; s.stamp = t.frameCount; break;
        case WaitKind::Until: s.stamp = t.frameCount; break;
        case WaitKind::None: break;
    }
}
}  // namespace detail

}  // namespace engine
