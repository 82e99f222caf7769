#pragma once
// Run an action later or repeatedly on a host component, measured in frames, physics steps
// or seconds. The host runs the routine, which ends when the host is disabled or destroyed,
// or when stopped through the returned handle. An empty handle means no routine was
// started: the work was done (or found nothing to do) within the call.
//
// Services that are not scene components pass ApplicationStatusDetector::Instance().
//
// Every operation has a companion, <Operation>Routine, that builds the same routine without
// starting it (an empty Routine when there is nothing to run). The routine's first step runs
// when it is started.
//
// Clocks: game time is scaled (a time scale of 0 stops it), real time is not, and the
// fixed-step forms measure physics time. Timed updates report the elapsed time clamped to
// the span; the frame on which the span is passed calls only finish.
#include <functional>

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace zk {

class SchedulingExtensions {
public:
    using Action = std::function<void()>;
    using CountAction = std::function<void(int)>;        // n, counted from 1
    using ElapsedAction = std::function<void(float)>;    // seconds since the start
    using CycleAction = std::function<void(int, float)>; // finished cycles, seconds into this cycle
    using Flag = std::function<bool()>;
    using Activated = std::function<void(bool)>;         // true: the flag turned true; false: timed out

    static engine::RoutineHandle DoOnNextFrame(engine::Component& host, Action action);
    static engine::RoutineHandle DoOnEndOfFrame(engine::Component& host, Action action);
    static engine::RoutineHandle DoOnNextFixedUpdate(engine::Component& host, Action action);
    // frames <= 0: the action runs within the call.
    static engine::RoutineHandle DoAfterFrames(engine::Component& host, int frames, Action action);
    // seconds <= 0: the action runs within the call (for all four).
    static engine::RoutineHandle DoAfterSeconds(engine::Component& host, float seconds, Action action);
    static engine::RoutineHandle DoAfterSecondsOnEndOfFrame(engine::Component& host, float seconds, Action action);
    static engine::RoutineHandle DoAfterSecondsOnFixedUpdate(engine::Component& host, float seconds, Action action);
    static engine::RoutineHandle DoAfterSecondsRealtime(engine::Component& host, float seconds, Action action);
    // action(1) at once when immediate, then one call per interval of game time until
    // action(times); a negative times never ends. times 0 or interval <= 0: nothing.
    static engine::RoutineHandle DoRepeatedly(engine::Component& host, float interval, CountAction action,
                                              bool immediate = true, int times = -1);
    // update(elapsed) at once and then every frame (end of frame, physics step), forever.
    static engine::RoutineHandle DoOnEveryUpdate(engine::Component& host, ElapsedAction update);
    static engine::RoutineHandle DoOnEveryEndOfFrame(engine::Component& host, ElapsedAction update);
    static engine::RoutineHandle DoOnEveryFixedUpdate(engine::Component& host, ElapsedAction update);
    // update(elapsed) at once and then every frame until `seconds` have passed, then
    // finish. seconds <= 0: finish within the call.
    static engine::RoutineHandle DoOnEveryUpdate(engine::Component& host, float seconds, ElapsedAction update,
                                                 Action finish = {});
    static engine::RoutineHandle DoOnEveryEndOfFrame(engine::Component& host, float seconds, ElapsedAction update,
                                                     Action finish = {});
    static engine::RoutineHandle DoOnEveryFixedUpdate(engine::Component& host, float seconds, ElapsedAction update,
                                                      Action finish = {});
    // Cycles of `seconds`, forever: update(cycles, elapsed) every frame, finish(cycles)
    // as each cycle ends. seconds <= 0: nothing.
    static engine::RoutineHandle DoRepeatedlyOnUpdateInSeconds(engine::Component& host, float seconds,
                                                               CycleAction update, CountAction finish = {});
    // activated once flag() is true, tested now and then every frame.
    static engine::RoutineHandle DoAfterFlagActivated(engine::Component& host, Flag flag, Action activated);
    // activated(true) once flag() is true; activated(false) on the first frame more than
    // `timeout` seconds of game time after the start.
    static engine::RoutineHandle DoAfterFlagActivated(engine::Component& host, Flag flag, Activated activated,
                                                      float timeout);

    static engine::Routine DoOnNextFrameRoutine(Action action);
    static engine::Routine DoOnEndOfFrameRoutine(Action action);
    static engine::Routine DoOnNextFixedUpdateRoutine(Action action);
    static engine::Routine DoAfterFramesRoutine(int frames, Action action);
    static engine::Routine DoAfterSecondsRoutine(float seconds, Action action);
    static engine::Routine DoAfterSecondsOnEndOfFrameRoutine(float seconds, Action action);
    static engine::Routine DoAfterSecondsOnFixedUpdateRoutine(float seconds, Action action);
    static engine::Routine DoAfterSecondsRealtimeRoutine(float seconds, Action action);
    static engine::Routine DoRepeatedlyRoutine(float interval, CountAction action, bool immediate = true,
                                               int times = -1);
    static engine::Routine DoOnEveryUpdateRoutine(ElapsedAction update);
    static engine::Routine DoOnEveryEndOfFrameRoutine(ElapsedAction update);
    static engine::Routine DoOnEveryFixedUpdateRoutine(ElapsedAction update);
    static engine::Routine DoOnEveryUpdateRoutine(float seconds, ElapsedAction update, Action finish = {});
    static engine::Routine DoOnEveryEndOfFrameRoutine(float seconds, ElapsedAction update, Action finish = {});
    static engine::Routine DoOnEveryFixedUpdateRoutine(float seconds, ElapsedAction update, Action finish = {});
    static engine::Routine DoRepeatedlyOnUpdateInSecondsRoutine(float seconds, CycleAction update,
                                                                CountAction finish = {});
    static engine::Routine DoAfterFlagActivatedRoutine(Flag flag, Action activated);
    static engine::Routine DoAfterFlagActivatedRoutine(Flag flag, Activated activated, float timeout);
};

}  // namespace zk
