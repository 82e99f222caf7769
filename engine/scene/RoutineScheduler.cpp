/*
 * Drives coroutines for components in step with the frame loop. Start takes over a routine's
 * frame, ties it to a host and runs it to its first wait; Run later compares each stored wait with
 * the clock and resumes those that are due. Stopping only sets the done flag, and Collect destroys
 * the frames afterwards, so a routine may stop itself or others in the middle of a pass.
 */
#include "engine/scene/RoutineScheduler.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace engine {

RoutineHandle RoutineScheduler::Start(Component& host, Routine r) {
    if (!r) return {};
    auto h = r.Release();
    if (!host.isActiveAndEnabled()) {
        Log::Warning("Routine not started: \"" + host.gameObject().name() + "\" is inactive");
        h.destroy();
        return {};
    }
    auto s = std::make_shared<RoutineState>();
    s->host = &host;
    s->root = h;
    s->leaf = h;
    // The promise gets its state before the first Resume, which reads the wait from that same
    // state once the coroutine suspends.
    h.promise().state = s;
    routines_.push_back(s);
    Resume(s);
    return RoutineHandle(s);
}

void RoutineScheduler::Stop(Component& host) {
    for (auto& r : routines_)
        if (r->host == &host) r->done = true;
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& s) {
    if (s->done || !s->leaf) return;
    // Cleared first so that a value left from the last wait cannot hide a routine that has
    // returned.
    s->wait = WaitKind::None;
    s->running = true;
    s->leaf.resume();
    s->running = false;
    if (s->wait == WaitKind::None) s->done = true;  // returned without waiting again
}

void RoutineScheduler::StopAll() {
    for (auto& r : routines_) r->done = true;
    Collect();
}

void RoutineScheduler::Collect() {
    for (auto& r : routines_)
        if (r->done && r->root && !r->running) {
            // A routine that stopped itself is still running here, so its frame waits for a later
            // Collect.
            auto h = r->root;
            r->root = nullptr;
            h.destroy();
        }
    std::erase_if(routines_, [](const std::shared_ptr<RoutineState>& r) { return !r->root && !r->running; });
}

void RoutineScheduler::DestroyAll() {
    for (auto& r : routines_)
        if (r->root) r->root.destroy();
    routines_.clear();
}

void RoutineScheduler::Run(WaitKind phase) {
    auto& t = Time::Mutable();
    constexpr double eps = 1e-9;
    // Routines started during this pass wait for the next one.
    size_t n = routines_.size();
    for (size_t i = 0; i < n && i < routines_.size(); ++i) {
        // This copy keeps the state alive if the resumed code changes routines_.
        std::shared_ptr<RoutineState> s = routines_[i];
        if (s->done || s->running) continue;
        bool due = false;
        switch (s->wait) {
            case WaitKind::NextFrame: due = phase == WaitKind::NextFrame && t.frameCount >= s->stamp; break;
            case WaitKind::EndOfFrame: due = phase == WaitKind::EndOfFrame && t.frameCount >= s->stamp; break;
            case WaitKind::FixedStep: due = phase == WaitKind::FixedStep && t.fixedStepCount >= s->stamp; break;
            case WaitKind::GameSeconds:
                // The frame must be past the stamp even if the time is already reached: with stamp
                // 10, frame 11 is the earliest. eps absorbs rounding in the summed clock.
                due = phase == WaitKind::NextFrame && t.frameCount > s->stamp && t.time + eps >= s->until;
                break;
            case WaitKind::RealSeconds:
                due = phase == WaitKind::NextFrame && t.frameCount > s->stamp && t.unscaledTime + eps >= s->until;
                break;
            case WaitKind::Until:
                if (phase == WaitKind::NextFrame && t.frameCount > s->stamp) {
                    try {
                        due = !s->predicate || s->predicate();
                    } catch (const std::exception& e) {
                        Log::Error(std::string("Exception in routine condition: ") + e.what());
                        // due stays false, so a routine whose condition threw is not resumed and
                        // goes at the Collect below.
                        s->done = true;
                    }
                }
                break;
            case WaitKind::None: break;
        }
        if (due) {
            // Cleared before resuming, because the routine may set a new predicate for its next
            // wait.
            s->predicate = nullptr;
            Resume(s);
        }
    }
    Collect();
}

}  // namespace engine
