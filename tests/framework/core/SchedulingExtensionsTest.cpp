/*
 * Checks helpers that run an action later, repeatedly or once a flag turns true, each as a routine
 * on a host component. The fixture advances a simulated engine in frames of 0.125 s and owns one
 * Tracer, which serves as the host and logs its own Update and LateUpdate. Actions made by Mark
 * write to the same trace, so comparing the whole trace checks both the frame and the place within
 * it. Expected frames are counted from f0, which SetUp takes after a warm-up frame. Tests that
 * need times or arguments instead collect them in local vectors.
 */
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Format.h"
#include "framework/core/SchedulingExtensions.h"
#include "tests/support/EngineTest.h"

using engine::RoutineHandle;
using engine::Time;
using S = zk::SchedulingExtensions;

namespace {

// Writes its Update and LateUpdate into the shared trace, so actions can be placed in the frame.
struct Tracer : engine::Component {
    // Both callbacks use this pointer unchecked, so it must be set before the first frame runs;
    // SetUp does so right after adding the component.
    std::vector<std::string>* trace = nullptr;
    void Update() override { trace->push_back(engine::Format("update {0}", Time::frameCount())); }
    void LateUpdate() override { trace->push_back(engine::Format("late {0}", Time::frameCount())); }
};

class SchedulingTest : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        host->SetFrameDelta(0.125);  // exact in binary; about six physics steps a frame
        tracer = engine::GameObject::Create("Host")->AddComponent<Tracer>();
        tracer->trace = &trace;
        // The warm-up frame goes by before the trace is cleared and f0 and t0 are taken, so the
        // first frame a test runs is f0 + 1 and its trace starts empty.
        host->RunFrame();
        trace.clear();
        f0 = Time::frameCount();
        t0 = Time::time();
    }
    // An action that records its label and frame.
    S::Action Mark(std::string label) {
        // The label is copied, but the fixture is captured by pointer, so the action must not
        // outlive the test. The frame number is read when the action runs, not when it is made.
        return [this, label] { trace.push_back(engine::Format("{0} {1}", label, Time::frameCount())); };
    }
    // Gives the frame number as text, ready to append to a trace label: At(3) is the third frame
    // the test runs.
    std::string At(long long framesLater) const { return std::to_string(f0 + framesLater); }
    engine::Component& Host() { return *tracer; }

    Tracer* tracer = nullptr;
    std::vector<std::string> trace;
    long long f0 = 0;
    double t0 = 0;
};

// Gives helpers with different parameters one common signature, so a single loop can check them
// all.
struct AtOnceCase {
    const char* name;
    std::function<RoutineHandle(engine::Component&, S::Action)> call;
};

TEST_F(SchedulingTest, DegenerateDelaysRunTheActionWithinTheCall) {
    const AtOnceCase cases[] = {
        {"DoAfterFrames 0", [](auto& h, auto a) { return S::DoAfterFrames(h, 0, a); }},
        {"DoAfterFrames -3", [](auto& h, auto a) { return S::DoAfterFrames(h, -3, a); }},
        {"DoAfterSeconds 0", [](auto& h, auto a) { return S::DoAfterSeconds(h, 0, a); }},
        {"DoAfterSeconds -1", [](auto& h, auto a) { return S::DoAfterSeconds(h, -1, a); }},
        {"DoAfterSecondsOnEndOfFrame 0", [](auto& h, auto a) { return S::DoAfterSecondsOnEndOfFrame(h, 0, a); }},
        {"DoAfterSecondsOnFixedUpdate -2", [](auto& h, auto a) { return S::DoAfterSecondsOnFixedUpdate(h, -2, a); }},
        {"DoAfterSecondsRealtime 0", [](auto& h, auto a) { return S::DoAfterSecondsRealtime(h, 0, a); }},
        {"DoOnEveryUpdate 0 s", [](auto& h, auto a) { return S::DoOnEveryUpdate(h, 0, [](float) {}, a); }},
        {"DoOnEveryEndOfFrame -1 s", [](auto& h, auto a) { return S::DoOnEveryEndOfFrame(h, -1, [](float) {}, a); }},
        {"DoOnEveryFixedUpdate 0 s", [](auto& h, auto a) { return S::DoOnEveryFixedUpdate(h, 0, {}, a); }},
        {"DoAfterFlagActivated true", [](auto& h, auto a) { return S::DoAfterFlagActivated(h, [] { return true; }, a); }},
    };
    for (const AtOnceCase& c : cases) {
        int runs = 0;
        // The handle comes back already finished, because the action ran before the helper
        // returned.
        RoutineHandle h = c.call(Host(), [&] { ++runs; });
        EXPECT_EQ(runs, 1) << c.name;
        EXPECT_FALSE(h.IsRunning()) << c.name;
        // Further frames would reveal an action that was run at once and also left queued.
        host->RunFrames(3);
        EXPECT_EQ(runs, 1) << c.name;
    }
}

TEST_F(SchedulingTest, NothingToRunStartsNothing) {
    int calls = 0;
    // Takes any arguments, so one counter fits the plain, numbered and elapsed-time callbacks
    // alike.
    auto count = [&](auto...) { ++calls; };
    const std::vector<std::pair<const char*, std::function<RoutineHandle()>>> cases = {
        {"DoOnNextFrame", [&] { return S::DoOnNextFrame(Host(), {}); }},
        {"DoOnEndOfFrame", [&] { return S::DoOnEndOfFrame(Host(), {}); }},
        {"DoOnNextFixedUpdate", [&] { return S::DoOnNextFixedUpdate(Host(), {}); }},
        {"DoAfterFrames", [&] { return S::DoAfterFrames(Host(), 0, {}); }},
        {"DoAfterSeconds", [&] { return S::DoAfterSeconds(Host(), 0, {}); }},
        {"DoAfterSecondsRealtime", [&] { return S::DoAfterSecondsRealtime(Host(), 1, {}); }},
        {"DoRepeatedly times 0", [&] { return S::DoRepeatedly(Host(), 1, count, true, 0); }},
        {"DoRepeatedly interval 0", [&] { return S::DoRepeatedly(Host(), 0, count); }},
        {"DoRepeatedly no action", [&] { return S::DoRepeatedly(Host(), 1, {}); }},
        {"DoOnEveryUpdate", [&] { return S::DoOnEveryUpdate(Host(), S::ElapsedAction{}); }},
        {"DoOnEveryUpdate timed, nothing", [&] { return S::DoOnEveryUpdate(Host(), 1, {}, {}); }},
        {"DoOnEveryUpdate 0 s, no finish", [&] { return S::DoOnEveryUpdate(Host(), 0, count); }},
        {"DoRepeatedlyOnUpdateInSeconds 0 s", [&] { return S::DoRepeatedlyOnUpdateInSeconds(Host(), 0, count, count); }},
        {"DoAfterFlagActivated no flag", [&] { return S::DoAfterFlagActivated(Host(), {}, [&] { ++calls; }); }},
        {"DoAfterFlagActivated no action", [&] { return S::DoAfterFlagActivated(Host(), [] { return true; }, S::Action{}); }},
        {"DoAfterFlagActivated timeout, no action", [&] { return S::DoAfterFlagActivated(Host(), [] { return true; }, S::Activated{}, 1); }},
    };
    for (const auto& [name, call] : cases) {
        EXPECT_FALSE(call().IsRunning()) << name;
        host->RunFrames(2);
    }
    // 20 frames are 2.5 s, longer than the longest delay or interval in the table (1 s), so a
    // routine started by mistake would have had time to call something.
    host->RunFrames(20);
    EXPECT_EQ(calls, 0);
}

TEST_F(SchedulingTest, EachDelayRunsAtItsMoment) {
    S::DoOnNextFrame(Host(), Mark("next frame"));
    S::DoOnEndOfFrame(Host(), Mark("end of frame"));
    S::DoAfterFrames(Host(), 3, Mark("after 3 frames"));
    S::DoAfterSeconds(Host(), 0.3f, Mark("after 0.3 s"));  // game time 0.375 is the first frame past it
    S::DoAfterSecondsOnEndOfFrame(Host(), 0.3f, Mark("after 0.3 s, end of frame"));
    // At a time scale of 1, real and game time advance alike here, so this runs in the third frame
    // too.
    S::DoAfterSecondsRealtime(Host(), 0.3f, Mark("after 0.3 real s"));
    host->RunFrames(4);
    // The order within a frame is Update, then waits for a frame or a time, then LateUpdate, then
    // end-of-frame actions. Actions due at the same point, as in the third frame, run in the order
    // they were started.
    const std::vector<std::string> expected = {
        "update " + At(1), "next frame " + At(1), "late " + At(1), "end of frame " + At(1),
        "update " + At(2), "late " + At(2),
        "update " + At(3), "after 3 frames " + At(3), "after 0.3 s " + At(3), "after 0.3 real s " + At(3),
        "late " + At(3), "after 0.3 s, end of frame " + At(3),
        "update " + At(4), "late " + At(4),
    };
    EXPECT_EQ(trace, expected);
}

TEST_F(SchedulingTest, FixedStepFormsRunInsideAPhysicsStep) {
    std::vector<std::pair<long long, bool>> seen;  // (frame, in a physics step)
    // Notes whether the call came from a physics step, since the frame number alone would not tell
    // it from an ordinary update.
    auto record = [&] { seen.emplace_back(Time::frameCount(), Time::inFixedTimeStep()); };
    S::DoOnNextFixedUpdate(Host(), record);
    S::DoAfterSecondsOnFixedUpdate(Host(), 0.3f, record);
    host->RunFrames(5);
    // The next step is at the start of the next frame; the delayed one follows the frame
    // on which 0.3 s have passed (the third), so it runs in the fourth frame's steps.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(f0 + 1, true));
    EXPECT_EQ(seen[1], std::make_pair(f0 + 4, true));
}

TEST_F(SchedulingTest, RepeatedActionsCountFromOneAndEndAfterTimes) {
    std::vector<std::pair<int, double>> immediate, delayed;
    // With true the first run happens within the call and counts as 1, so three runs fall at 0, 1
    // and 2 s. With false the first run waits one interval, giving 1, 2 and 3 s.
    RoutineHandle a = S::DoRepeatedly(Host(), 1, [&](int n) { immediate.emplace_back(n, Time::time() - t0); }, true, 3);
    RoutineHandle b = S::DoRepeatedly(Host(), 1, [&](int n) { delayed.emplace_back(n, Time::time() - t0); }, false, 3);
    ASSERT_EQ(immediate.size(), 1u);
    EXPECT_TRUE(delayed.empty());
    // Runs a second past the last expected call at 3 s, so a fourth one would show. The times can
    // be compared exactly because 0.125 adds up without rounding: 8 frames make 1 s.
    host->RunSeconds(4);
    EXPECT_EQ(immediate, (std::vector<std::pair<int, double>>{{1, 0.0}, {2, 1.0}, {3, 2.0}}));
    EXPECT_EQ(delayed, (std::vector<std::pair<int, double>>{{1, 1.0}, {2, 2.0}, {3, 3.0}}));
    EXPECT_FALSE(a.IsRunning());
    EXPECT_FALSE(b.IsRunning());
}

TEST_F(SchedulingTest, NegativeTimesRepeatsUntilStopped) {
    int last = 0;
    // The number of runs is left to its default, which sets no limit. The first run waits for the
    // interval, so 2.5 s hold 2.5 / 0.25 = 10 runs.
    RoutineHandle h = S::DoRepeatedly(Host(), 0.25f, [&](int n) { last = n; }, false);
    host->RunSeconds(2.5);
    EXPECT_EQ(last, 10);
    EXPECT_TRUE(h.IsRunning());
    h.Stop();
    // Without the stop, this second would hold four more runs.
    host->RunSeconds(1);
    EXPECT_EQ(last, 10);
}

TEST_F(SchedulingTest, EveryUpdateReportsGameTimeSinceTheStart) {
    std::vector<float> elapsed;
    RoutineHandle h = S::DoOnEveryUpdate(Host(), [&](float e) { elapsed.push_back(e); });
    host->RunFrames(3);
    // The first report, 0, is made within the call itself, so three frames give four values.
    EXPECT_EQ(elapsed, (std::vector<float>{0, 0.125f, 0.25f, 0.375f}));
    Time::SetTimeScale(0.5f);
    host->RunFrame();
    // At half speed a frame adds 0.0625 s of game time: 0.375 + 0.0625 = 0.4375.
    EXPECT_EQ(elapsed.back(), 0.4375f);
    engine::Destroy(tracer);  // the routine ends with its host
    host->RunFrames(3);
    // Five values were there before the destroy: 0 to 0.375 and then 0.4375. The sixth comes from
    // the frame in which the destroy takes effect, and the two frames after it add nothing.
    EXPECT_EQ(elapsed.size(), 6u);  // the frame of the destroy still ran
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(SchedulingTest, TimedUpdatesClampToTheSpanAndTheLastFrameOnlyFinishes) {
    struct Case {
        float seconds;
        std::vector<float> updates;
        // Counted from the frame of the call. For 0.5 s, frame 4 lands on the end and still
        // updates, so finish comes alone on frame 5; for 0.3 s, frame 3 at 0.375 s is already past
        // it.
        long long finishFrame;
    } cases[] = {
        // A frame on `until` itself gives one update with exactly `seconds`.
        {0.5f, {0, 0.125f, 0.25f, 0.375f, 0.5f}, 5},
        // Otherwise the frame past it calls only finish: no update reaches 0.3.
        {0.3f, {0, 0.125f, 0.25f}, 3},
    };
    for (const Case& c : cases) {
        std::vector<float> updates;
        long long finishedAt = -1;
        // The cases follow one another in the same engine, so each needs its own starting frame
        // rather than f0.
        long long start = Time::frameCount();
        S::DoOnEveryUpdate(Host(), c.seconds, [&](float e) { updates.push_back(e); },
                           [&] { finishedAt = Time::frameCount() - start; });
        host->RunFrames(8);
        EXPECT_EQ(updates, c.updates) << c.seconds;
        EXPECT_EQ(finishedAt, c.finishFrame) << c.seconds;
    }
}

TEST_F(SchedulingTest, TimedEndOfFrameUpdatesFollowDrawing) {
    std::vector<float> updates;
    // The first update is made within the call, before a frame has run, so the trace opens with
    // it. 0.25 s is exactly two frames: the second still updates, and the third only finishes.
    S::DoOnEveryEndOfFrame(Host(), 0.25f, [&](float e) {
        updates.push_back(e);
        trace.push_back("update at end");
    }, Mark("finish"));
    host->RunFrames(4);
    EXPECT_EQ(updates, (std::vector<float>{0, 0.125f, 0.25f}));
    const std::vector<std::string> expected = {
        "update at end",
        "update " + At(1), "late " + At(1), "update at end",
        "update " + At(2), "late " + At(2), "update at end",
        "update " + At(3), "late " + At(3), "finish " + At(3),
        "update " + At(4), "late " + At(4),
    };
    EXPECT_EQ(trace, expected);
}

TEST_F(SchedulingTest, TimedFixedUpdatesMeasurePhysicsTime) {
    std::vector<float> updates;
    bool finished = false;
    bool allInSteps = true;
    // With physics steps of 0.02 s the updates fall at 0, 0.02 and 0.04; the step at 0.06 is past
    // 0.05 and only finishes. One frame of 0.125 s holds about six steps, so a single frame covers
    // it all.
    S::DoOnEveryFixedUpdate(Host(), 0.05f, [&](float e) {
        updates.push_back(e);
        // The first update is skipped because it comes from within the call, outside a physics
        // step.
        if (updates.size() > 1) allInSteps = allInSteps && Time::inFixedTimeStep();
    }, [&] { finished = true; });
    host->RunFrame();
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[0], 0);
    // 0.02 has no exact binary form, so these values are compared with a tolerance, unlike the
    // frame times.
    EXPECT_NEAR(updates[1], 0.02f, 1e-5);
    EXPECT_NEAR(updates[2], 0.04f, 1e-5);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(allInSteps);
}

TEST_F(SchedulingTest, MissingUpdateInATimedFormWaitsForFinishOnly) {
    S::DoOnEveryUpdate(Host(), 0.3f, {}, Mark("finish"));
    // Both forms end on the third frame, at 0.375 s, but at different points in it: the first
    // between Update and LateUpdate, this one after LateUpdate.
    S::DoOnEveryEndOfFrame(Host(), 0.3f, {}, Mark("finish at end"));
    host->RunFrames(4);
    EXPECT_EQ(trace, (std::vector<std::string>{"update " + At(1), "late " + At(1), "update " + At(2), "late " + At(2),
                                               "update " + At(3), "finish " + At(3), "late " + At(3),
                                               "finish at end " + At(3), "update " + At(4), "late " + At(4)}));
}

TEST_F(SchedulingTest, CyclesRestartOnTheFrameTheyEnd) {
    std::vector<std::string> seen;
    // Updates get the number of cycles completed so far, from 0, while finish counts the cycle
    // just ended, from 1. The third frame, at 0.375 s, is past 0.3: it reports f1 and at once u1
    // 0. A cycle therefore takes three frames, and the time beyond 0.3 s is not carried over.
    S::DoRepeatedlyOnUpdateInSeconds(
        Host(), 0.3f, [&](int cycles, float e) { seen.push_back(engine::Format("u{0} {1}", cycles, e)); },
        [&](int cycles) { seen.push_back(engine::Format("f{0}", cycles)); });
    host->RunFrames(6);
    EXPECT_EQ(seen, (std::vector<std::string>{"u0 0", "u0 0.125", "u0 0.25", "f1", "u1 0", "u1 0.125", "u1 0.25", "f2",
                                              "u2 0"}));
}

TEST_F(SchedulingTest, CyclesWithoutAnUpdateRepeatTheFinish) {
    std::vector<int> finished;
    S::DoRepeatedlyOnUpdateInSeconds(Host(), 0.5f, {}, [&](int n) { finished.push_back(n); });
    host->RunSeconds(1.6);
    // Three finishes in 1.6 s need cycles of four frames, ending at 0.5, 1.0 and 1.5 s. Without an
    // update, a frame exactly on the end is enough; the timed form with updates finishes 0.5 s
    // only on its fifth frame.
    EXPECT_EQ(finished, (std::vector<int>{1, 2, 3}));
}

TEST_F(SchedulingTest, FlagIsTestedEveryFrame) {
    bool flag = false;
    int flagTests = 0;
    S::DoAfterFlagActivated(Host(), [&] { ++flagTests; return flag; }, Mark("activated"));
    EXPECT_EQ(flagTests, 1);  // tested once within the call
    host->RunFrames(2);
    // One test within the call plus one in each of the two frames.
    EXPECT_EQ(flagTests, 3);
    flag = true;
    host->RunFrames(2);
    EXPECT_NE(std::find(trace.begin(), trace.end(), "activated " + At(3)), trace.end());
    // Two more frames ran but only one more test was made: the third frame found the flag set, ran
    // the action and ended the routine.
    EXPECT_EQ(flagTests, 4);
}

TEST_F(SchedulingTest, FlagWithATimeout) {
    std::vector<std::pair<bool, long long>> results;
    // Stores the outcome and the frame, where true means the flag was seen and false means time
    // ran out.
    auto record = [&](bool ok) { results.emplace_back(ok, Time::frameCount() - f0); };
    S::DoAfterFlagActivated(Host(), [] { return true; }, record, 2);  // at once, true
    bool late = false;
    S::DoAfterFlagActivated(Host(), [&] { return late; }, record, 2);
    S::DoAfterFlagActivated(Host(), [] { return false; }, record, 2);
    host->RunFrames(4);
    // Set after four frames, so the fifth sees it at 0.625 s, well within the 2 s limit.
    late = true;
    host->RunFrames(10);
    // The never-true flag times out on the first frame more than 2 s after the start:
    // 2.0 s is frame 16, not past it; frame 17 is.
    host->RunFrames(5);
    // Entries stand in the order the waits ended. 19 frames have run in all, two past the timeout,
    // so a second report from the same wait would show up.
    EXPECT_EQ(results, (std::vector<std::pair<bool, long long>>{{true, 0}, {true, 5}, {false, 17}}));
}

TEST_F(SchedulingTest, ATimeScaleOfZeroStopsGameTimeWaitsButNotRealTimeOnes) {
    Time::SetTimeScale(0);
    bool game = false, real = false, repeated = false;
    S::DoAfterSeconds(Host(), 0.2f, [&] { game = true; });
    S::DoAfterSecondsRealtime(Host(), 0.2f, [&] { real = true; });
    S::DoRepeatedly(Host(), 0.2f, [&](int) { repeated = true; }, false);
    // 40 frames are 5 s of real time, far beyond the 0.2 s delays, while game time stands still.
    host->RunFrames(40);
    EXPECT_FALSE(game);
    EXPECT_FALSE(repeated);
    EXPECT_TRUE(real);
}

TEST_F(SchedulingTest, CompanionsBuildTheRoutineWithoutStartingIt) {
    int runs = 0;
    // The routine form only builds the wait. The test owns it until it is moved into StartRoutine,
    // and r must not be used after that.
    engine::Routine r = S::DoAfterFramesRoutine(2, [&] { ++runs; });
    ASSERT_TRUE(r);
    // More frames than the routine waits for, so it would have run by now had building it started
    // it.
    host->RunFrames(3);
    EXPECT_EQ(runs, 0);
    Host().StartRoutine(std::move(r));
    // The two frames are counted from StartRoutine, not from when the routine was built, so the
    // first frame must not run the action yet.
    host->RunFrame();
    EXPECT_EQ(runs, 0);
    host->RunFrame();
    EXPECT_EQ(runs, 1);

    // The degenerate cases run at the routine's first step.
    Host().StartRoutine(S::DoAfterSecondsRoutine(0, [&] { ++runs; }));
    EXPECT_EQ(runs, 2);
    // A false result would add 100, so a timeout cannot pass for the expected third run.
    Host().StartRoutine(S::DoAfterFlagActivatedRoutine([] { return true; }, [&](bool ok) { runs += ok ? 1 : 100; }, 1));
    EXPECT_EQ(runs, 3);
    Host().StartRoutine(S::DoOnEveryUpdateRoutine(0, {}, [&] { ++runs; }));
    EXPECT_EQ(runs, 4);

    // Nothing to run: an empty routine.
    EXPECT_FALSE(S::DoOnNextFrameRoutine({}));
    EXPECT_FALSE(S::DoRepeatedlyRoutine(1, [](int) {}, true, 0));
    EXPECT_FALSE(S::DoOnEveryUpdateRoutine(0, [](float) {}));
    EXPECT_FALSE(S::DoRepeatedlyOnUpdateInSecondsRoutine(-1, [](int, float) {}));
    EXPECT_FALSE(S::DoAfterFlagActivatedRoutine({}, [] {}));
}

TEST_F(SchedulingTest, AnInactiveHostStartsNothing) {
    // Starting on an inactive object is refused, not put off: making it active again must not
    // bring the action back.
    tracer->gameObject().SetActive(false);
    int runs = 0;
    EXPECT_FALSE(S::DoOnNextFrame(Host(), [&] { ++runs; }).IsRunning());
    tracer->gameObject().SetActive(true);
    host->RunFrames(2);
    EXPECT_EQ(runs, 0);
}

}  // namespace
