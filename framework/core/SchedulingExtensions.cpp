/*
 * Builds delayed and repeating work as coroutines that wait on frames, physics steps or seconds
 * and then call the caller's function. A starting operation first settles the cases that need no
 * wait, such as an empty callable or a span of zero, and answers them with an empty handle;
 * otherwise its callables move into a routine that Start gives to the host. The companions pick
 * from the same coroutine bodies but call nothing while building, so their immediate cases run
 * inside the routine once it is started. Routines share no state: each keeps its own callables,
 * counters and deadlines.
 */
#include "framework/core/SchedulingExtensions.h"

#include <algorithm>

#include "engine/core/Time.h"

namespace zk {

using engine::Routine;
using engine::RoutineHandle;

namespace {

// The point in the engine's loop at which a routine resumes. Through Now it also selects the clock
// for the update loops.
enum class Pass { Frame, EndOfFrame, Fixed };

// Frame and end-of-frame forms measure game time; the physics-step forms physics time.
double Now(Pass pass) { return pass == Pass::Fixed ? engine::Time::fixedTime() : engine::Time::time(); }

using Action = SchedulingExtensions::Action;
using CountAction = SchedulingExtensions::CountAction;
using ElapsedAction = SchedulingExtensions::ElapsedAction;
using CycleAction = SchedulingExtensions::CycleAction;
using Flag = SchedulingExtensions::Flag;
using Activated = SchedulingExtensions::Activated;

// Coroutine parameters are taken by value: the routine outlives the call.

Routine AfterPass(Pass pass, Action action) {
    switch (pass) {
        case Pass::Frame: co_await engine::NextFrame{}; break;
        case Pass::EndOfFrame: co_await engine::EndOfFrame{}; break;
        case Pass::Fixed: co_await engine::NextFixedUpdate{}; break;
    }
    action();
}

// The action follows the last wait directly: 3 frames means three waits, then the call. With 0 or
// fewer the loop is skipped, so a companion routine runs the action in its first step.
Routine AfterFrames(int frames, Action action) {
    for (int i = 0; i < frames; ++i) co_await engine::NextFrame{};
    action();
}

// Game seconds, then (optionally) the end of that frame or the next physics step.
Routine AfterSeconds(float seconds, Pass then, Action action) {
    // A delay of zero or less skips the second wait too, so the action does not move to the end of
    // the frame or to a physics step. Pass::Frame never adds a second wait.
    if (seconds > 0) {
        co_await engine::WaitSeconds{seconds};
        if (then == Pass::EndOfFrame) co_await engine::EndOfFrame{};
        if (then == Pass::Fixed) co_await engine::NextFixedUpdate{};
    }
    action();
}

Routine AfterRealSeconds(float seconds, Action action) {
    if (seconds > 0) co_await engine::WaitRealSeconds{seconds};
    action();
}

// n counts every call, the immediate one included: times = 3 gives action(1) in the first step and
// then action(2) and action(3) after one wait each, while without immediate all three come after
// waits. The immediate call is made before times is looked at, so times 0 has to be turned away by
// the caller, as DoRepeatedlyRoutine does.
Routine Repeatedly(float interval, CountAction action, bool immediate, int times) {
    int n = 0;
    if (immediate) action(++n);
    while (times < 0 || n < times) {
        co_await engine::WaitSeconds{interval};
        action(++n);
    }
}

Routine Every(Pass pass, ElapsedAction update) {
    // Taken in the routine's first step, not when the routine is built, so a companion started
    // late still counts its elapsed time from its own start.
    const double start = Now(pass);
    for (;;) {
        update(static_cast<float>(Now(pass) - start));
        switch (pass) {
            case Pass::Frame: co_await engine::NextFrame{}; break;
            case Pass::EndOfFrame: co_await engine::EndOfFrame{}; break;
            case Pass::Fixed: co_await engine::NextFixedUpdate{}; break;
        }
    }
}

Routine EveryFor(Pass pass, float seconds, ElapsedAction update, Action finish) {
    // Reached through TimedCompanion, which passes an empty update for such spans. Returning here
    // keeps that empty function from being called.
    if (seconds <= 0) {
        if (finish) finish();
        co_return;
    }
    const double until = Now(pass) + seconds;
    for (;;) {
        const double now = Now(pass);
        // The comparison is strict, so a frame landing exactly on the deadline still gets an
        // update with the full span. With seconds = 1 started at 10.0, a frame at 10.5 calls
        // update(0.5), one at 11.0 calls update(1.0), and one at 11.02 calls only finish.
        if (now > until) {
            if (finish) finish();
            co_return;
        }
        update(static_cast<float>(seconds - std::max(0.0, until - now)));
        switch (pass) {
            case Pass::Frame: co_await engine::NextFrame{}; break;
            case Pass::EndOfFrame: co_await engine::EndOfFrame{}; break;
            case Pass::Fixed: co_await engine::NextFixedUpdate{}; break;
        }
    }
}

Routine Cycles(float seconds, CycleAction update, CountAction finish) {
    // Finished cycles so far. It is raised before finish is called, so updates of the first cycle
    // receive 0 and the first finish receives 1.
    int cycles = 0;
    double end = engine::Time::time() + seconds;
    for (;;) {
        const double now = engine::Time::time();
        // A cycle that ended starts the next at now, tested again in this frame.
        while (now > end) {
            ++cycles;
            if (finish) finish(cycles);
            // The overrun is dropped, not carried into the next cycle. With seconds = 2 started at
            // time 0, a frame at 2.3 calls finish(1), moves end to 4.3 and then calls update(1,
            // 0). The span must be positive: a negative one would leave end behind now and the
            // loop would not finish, which is why both callers return early for it.
            end = now + seconds;
        }
        update(cycles, static_cast<float>(seconds - std::max(0.0, end - now)));
        co_await engine::NextFrame{};
    }
}

// testedNow: the caller already found the flag false within this frame.
Routine UntilFlag(Flag flag, Action activated, bool testedNow) {
    // Keeps the flag from being asked twice in one frame when the starting form has just tested
    // it. A companion passes false and tests in its first step.
    if (testedNow) co_await engine::NextFrame{};
    while (!flag()) co_await engine::NextFrame{};
    activated();
}

Routine UntilFlagOrTimeout(Flag flag, Activated activated, float timeout, bool testedNow) {
    const double until = engine::Time::time() + timeout;
    for (bool first = true;; first = false) {
        // The flag is tested before the deadline, so one that turns true on the very frame the
        // timeout passes still reports true. Only the first flag test can be skipped; the deadline
        // is checked even then, so a negative timeout reports false in the first step.
        if (!(first && testedNow) && flag()) {
            activated(true);
            co_return;
        }
        if (engine::Time::time() > until) {
            activated(false);
            co_return;
        }
        co_await engine::NextFrame{};
    }
}

// An empty Routine, the companions' way of saying there is nothing to run, becomes an empty handle
// and the host is not involved. Otherwise the host takes over the routine.
RoutineHandle Start(engine::Component& host, Routine routine) {
    if (!routine) return {};
    return host.StartRoutine(std::move(routine));
}

}  // namespace

// ---- operations: the at-once cases here, the rest in the started routine ----

RoutineHandle SchedulingExtensions::DoOnNextFrame(engine::Component& host, Action action) {
    // No test for an empty action is needed here: the companion answers it with an empty Routine,
    // which Start turns into an empty handle.
    return Start(host, DoOnNextFrameRoutine(std::move(action)));
}
RoutineHandle SchedulingExtensions::DoOnEndOfFrame(engine::Component& host, Action action) {
    return Start(host, DoOnEndOfFrameRoutine(std::move(action)));
}
RoutineHandle SchedulingExtensions::DoOnNextFixedUpdate(engine::Component& host, Action action) {
    return Start(host, DoOnNextFixedUpdateRoutine(std::move(action)));
}

RoutineHandle SchedulingExtensions::DoAfterFrames(engine::Component& host, int frames, Action action) {
    // Must come before the direct call below, because calling an empty std::function throws
    // std::bad_function_call.
    if (!action) return {};
    if (frames <= 0) {
        action();
        return {};
    }
    return Start(host, AfterFrames(frames, std::move(action)));
}

namespace {
// Shared by the three game-time delays, and by EveryForOn when it has no update to call. A zero
// delay runs the action at once whatever pass was asked for.
RoutineHandle AfterSecondsOn(engine::Component& host, float seconds, Pass then, Action action) {
    if (!action) return {};
    if (seconds <= 0) {
        action();
        return {};
    }
    return Start(host, AfterSeconds(seconds, then, std::move(action)));
}
}  // namespace

RoutineHandle SchedulingExtensions::DoAfterSeconds(engine::Component& host, float seconds, Action action) {
    return AfterSecondsOn(host, seconds, Pass::Frame, std::move(action));
}
RoutineHandle SchedulingExtensions::DoAfterSecondsOnEndOfFrame(engine::Component& host, float seconds, Action action) {
    return AfterSecondsOn(host, seconds, Pass::EndOfFrame, std::move(action));
}
RoutineHandle SchedulingExtensions::DoAfterSecondsOnFixedUpdate(engine::Component& host, float seconds, Action action) {
    return AfterSecondsOn(host, seconds, Pass::Fixed, std::move(action));
}
RoutineHandle SchedulingExtensions::DoAfterSecondsRealtime(engine::Component& host, float seconds, Action action) {
    // Repeats the checks of AfterSecondsOn instead of calling it, because that path waits in game
    // time.
    if (!action) return {};
    if (seconds <= 0) {
        action();
        return {};
    }
    return Start(host, AfterRealSeconds(seconds, std::move(action)));
}

RoutineHandle SchedulingExtensions::DoRepeatedly(engine::Component& host, float interval, CountAction action,
                                                 bool immediate, int times) {
    // The limits on times and interval are tested in the companion, so both forms refuse the same
    // input.
    return Start(host, DoRepeatedlyRoutine(interval, std::move(action), immediate, times));
}

RoutineHandle SchedulingExtensions::DoOnEveryUpdate(engine::Component& host, ElapsedAction update) {
    return Start(host, DoOnEveryUpdateRoutine(std::move(update)));
}
RoutineHandle SchedulingExtensions::DoOnEveryEndOfFrame(engine::Component& host, ElapsedAction update) {
    return Start(host, DoOnEveryEndOfFrameRoutine(std::move(update)));
}
RoutineHandle SchedulingExtensions::DoOnEveryFixedUpdate(engine::Component& host, ElapsedAction update) {
    return Start(host, DoOnEveryFixedUpdateRoutine(std::move(update)));
}

namespace {
// The timed forms for all three passes end up here. finish is optional and EveryFor tests it
// before calling, so it may be passed on empty.
RoutineHandle EveryForOn(engine::Component& host, Pass pass, float seconds, ElapsedAction update, Action finish) {
    if (seconds <= 0) {
        if (finish) finish();
        return {};
    }
    // With no update there is nothing to do on each frame, so one delay replaces the loop. If
    // finish is empty as well, AfterSecondsOn starts nothing.
    if (!update) return AfterSecondsOn(host, seconds, pass, std::move(finish));
    return Start(host, EveryFor(pass, seconds, std::move(update), std::move(finish)));
}
}  // namespace

RoutineHandle SchedulingExtensions::DoOnEveryUpdate(engine::Component& host, float seconds, ElapsedAction update,
                                                    Action finish) {
    return EveryForOn(host, Pass::Frame, seconds, std::move(update), std::move(finish));
}
RoutineHandle SchedulingExtensions::DoOnEveryEndOfFrame(engine::Component& host, float seconds, ElapsedAction update,
                                                        Action finish) {
    return EveryForOn(host, Pass::EndOfFrame, seconds, std::move(update), std::move(finish));
}
RoutineHandle SchedulingExtensions::DoOnEveryFixedUpdate(engine::Component& host, float seconds, ElapsedAction update,
                                                         Action finish) {
    return EveryForOn(host, Pass::Fixed, seconds, std::move(update), std::move(finish));
}

RoutineHandle SchedulingExtensions::DoRepeatedlyOnUpdateInSeconds(engine::Component& host, float seconds,
                                                                  CycleAction update, CountAction finish) {
    // Unlike the timed updates, a span of zero or less does not call finish.
    if (seconds <= 0) return {};
    // Without an update, cycle ends are a plain repeat: finish gets 1, 2, 3 and so on. immediate
    // is false because no cycle has ended at the start, and -1 repeats without end.
    if (!update) return DoRepeatedly(host, seconds, std::move(finish), false, -1);
    return Start(host, Cycles(seconds, std::move(update), std::move(finish)));
}

RoutineHandle SchedulingExtensions::DoAfterFlagActivated(engine::Component& host, Flag flag, Action activated) {
    if (!flag || !activated) return {};
    if (flag()) {
        activated();
        return {};
    }
    // true tells the routine that the flag was tested a moment ago, so its next test waits for the
    // next frame.
    return Start(host, UntilFlag(std::move(flag), std::move(activated), true));
}

RoutineHandle SchedulingExtensions::DoAfterFlagActivated(engine::Component& host, Flag flag, Activated activated,
                                                         float timeout) {
    if (!flag || !activated) return {};
    // A flag that is already true wins whatever the timeout is, even a negative one.
    if (flag()) {
        activated(true);
        return {};
    }
    return Start(host, UntilFlagOrTimeout(std::move(flag), std::move(activated), timeout, true));
}

// ---- companions: the same routines, not started ----

Routine SchedulingExtensions::DoOnNextFrameRoutine(Action action) {
    // The empty check sits outside the coroutine: inside, an empty action would wait first and
    // throw only when called.
    return action ? AfterPass(Pass::Frame, std::move(action)) : Routine{};
}
Routine SchedulingExtensions::DoOnEndOfFrameRoutine(Action action) {
    return action ? AfterPass(Pass::EndOfFrame, std::move(action)) : Routine{};
}
Routine SchedulingExtensions::DoOnNextFixedUpdateRoutine(Action action) {
    return action ? AfterPass(Pass::Fixed, std::move(action)) : Routine{};
}
Routine SchedulingExtensions::DoAfterFramesRoutine(int frames, Action action) {
    // frames is not checked here. With 0 or fewer the action still waits for the routine to be
    // started.
    return action ? AfterFrames(frames, std::move(action)) : Routine{};
}
Routine SchedulingExtensions::DoAfterSecondsRoutine(float seconds, Action action) {
    return action ? AfterSeconds(seconds, Pass::Frame, std::move(action)) : Routine{};
}
Routine SchedulingExtensions::DoAfterSecondsOnEndOfFrameRoutine(float seconds, Action action) {
    return action ? AfterSeconds(seconds, Pass::EndOfFrame, std::move(action)) : Routine{};
}
Routine SchedulingExtensions::DoAfterSecondsOnFixedUpdateRoutine(float seconds, Action action) {
    return action ? AfterSeconds(seconds, Pass::Fixed, std::move(action)) : Routine{};
}
Routine SchedulingExtensions::DoAfterSecondsRealtimeRoutine(float seconds, Action action) {
    return action ? AfterRealSeconds(seconds, std::move(action)) : Routine{};
}
Routine SchedulingExtensions::DoRepeatedlyRoutine(float interval, CountAction action, bool immediate, int times) {
    // Refusing interval <= 0 matters most for endless repeats, which would otherwise have no real
    // wait between calls.
    if (times == 0 || !action || interval <= 0) return {};
    return Repeatedly(interval, std::move(action), immediate, times);
}
Routine SchedulingExtensions::DoOnEveryUpdateRoutine(ElapsedAction update) {
    return update ? Every(Pass::Frame, std::move(update)) : Routine{};
}
Routine SchedulingExtensions::DoOnEveryEndOfFrameRoutine(ElapsedAction update) {
    return update ? Every(Pass::EndOfFrame, std::move(update)) : Routine{};
}
Routine SchedulingExtensions::DoOnEveryFixedUpdateRoutine(ElapsedAction update) {
    return update ? Every(Pass::Fixed, std::move(update)) : Routine{};
}

namespace {
// Mirrors EveryForOn without running anything during the build. For a span of zero or less, finish
// is wrapped in EveryFor, whose first branch calls it when the routine starts.
Routine TimedCompanion(Pass pass, float seconds, ElapsedAction update, Action finish) {
    if (seconds <= 0) return finish ? EveryFor(pass, seconds, {}, std::move(finish)) : Routine{};
    if (!update) return finish ? AfterSeconds(seconds, pass, std::move(finish)) : Routine{};
    return EveryFor(pass, seconds, std::move(update), std::move(finish));
}
}  // namespace

Routine SchedulingExtensions::DoOnEveryUpdateRoutine(float seconds, ElapsedAction update, Action finish) {
    return TimedCompanion(Pass::Frame, seconds, std::move(update), std::move(finish));
}
Routine SchedulingExtensions::DoOnEveryEndOfFrameRoutine(float seconds, ElapsedAction update, Action finish) {
    return TimedCompanion(Pass::EndOfFrame, seconds, std::move(update), std::move(finish));
}
Routine SchedulingExtensions::DoOnEveryFixedUpdateRoutine(float seconds, ElapsedAction update, Action finish) {
    return TimedCompanion(Pass::Fixed, seconds, std::move(update), std::move(finish));
}

Routine SchedulingExtensions::DoRepeatedlyOnUpdateInSecondsRoutine(float seconds, CycleAction update,
                                                                   CountAction finish) {
    if (seconds <= 0) return {};
    // Goes to the companion, not to DoRepeatedly, because there is no host here to start anything
    // on.
    if (!update) return DoRepeatedlyRoutine(seconds, std::move(finish), false, -1);
    return Cycles(seconds, std::move(update), std::move(finish));
}

Routine SchedulingExtensions::DoAfterFlagActivatedRoutine(Flag flag, Action activated) {
    if (!flag || !activated) return {};
    // false because building the routine did not ask the flag; the first step does.
    return UntilFlag(std::move(flag), std::move(activated), false);
}
Routine SchedulingExtensions::DoAfterFlagActivatedRoutine(Flag flag, Activated activated, float timeout) {
    if (!flag || !activated) return {};
    return UntilFlagOrTimeout(std::move(flag), std::move(activated), timeout, false);
}

}  // namespace zk
