#pragma once
// The world's routines: started on a component, resumed in the frame phase they wait for,
// stopped with their component. Main thread only; the world owns the one scheduler.
#include <memory>
#include <vector>

#include "engine/scene/Routine.h"

namespace engine {

class RoutineScheduler {
public:
    RoutineScheduler() = default;
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler() { DestroyAll(); }

    // Runs r at once up to its first wait. An inactive host starts nothing (logged).
    RoutineHandle Start(Component& host, Routine r);
    // Marks the host's routines done; their frames go at the next collection.
    void Stop(Component& host);
    // Resumes every routine due in this phase that was waiting before the pass began,
    // then collects the finished ones.
    void Run(WaitKind phase);
    // Frees the frames of finished routines that are not running.
    void Collect();
    // Stops every routine and frees what is not running.
    void StopAll();
    // Frees every frame, running or not: only when the world itself goes.
    void DestroyAll();

private:
    void Resume(const std::shared_ptr<RoutineState>& s);

    std::vector<std::shared_ptr<RoutineState>> routines_;
};

}  // namespace engine
