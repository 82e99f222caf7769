/*
 * Checks when coroutines hosted by a component resume, what ends them, and how many physics steps
 * a stretch of time yields. The fixture creates a host component and runs one frame, so each test
 * starts from a loop already in motion. Coroutines record their progress in captured variables,
 * and the tests run a known number of frames before comparing. The stepper test at the end needs
 * neither host nor fixture.
 */
#include <vector>

#include "tests/support/EngineTest.h"

using namespace engine;

namespace {

struct Host : Component {};

class RoutineTest : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        host->SetFrameDelta(0.01);  // a physics step every other frame
        comp = GameObject::Create("Host")->AddComponent<Host>();
        host->RunFrame();
    }
    Host* comp = nullptr;
    std::vector<std::pair<int, long long>> marks;  // (label, frame)
    void Mark(int label) { marks.emplace_back(label, Time::frameCount()); }
};

TEST_F(RoutineTest, EachWaitResumesAtItsMoment) {
    // Later marks are compared with this frame number, because the fixture has already advanced
    // the counter.
    long long f0 = Time::frameCount();
    auto r = [this]() -> Routine {
        Mark(0);  // the first step runs inside StartRoutine
        co_await NextFrame{};
        Mark(1);
        co_await EndOfFrame{};
        Mark(2);
        co_await EndOfFrame{};  // from the end of a frame: the end of the next one
        Mark(3);
        co_await NextFixedUpdate{};
        EXPECT_TRUE(Time::inFixedTimeStep());
        Mark(4);
        // At 0.01 s a frame the wait spans about five frames. The check below asks for at least
        // four, which leaves room for starting from inside a physics step.
        co_await WaitSeconds{0.05};
        Mark(5);
    };
    comp->StartRoutine(r());
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].second, f0);
    host->RunFrames(12);
    ASSERT_EQ(marks.size(), 6u);
    EXPECT_EQ(marks[1].second, f0 + 1);
    EXPECT_EQ(marks[2].second, f0 + 1);
    EXPECT_EQ(marks[3].second, f0 + 2);
    // Next frame's physics step: frames at 0.01 s alternate steps.
    EXPECT_LE(marks[4].second, f0 + 4);
    EXPECT_GE(marks[5].second - marks[4].second, 4);
}

TEST_F(RoutineTest, TimeScaleZeroStopsGameTimeButNotRealTime) {
    bool game = false, real = false;
    // Lambda coroutines keep their captures in the lambda object: it must outlive them.
    auto gameWait = [&]() -> Routine { co_await WaitSeconds{0.1}; game = true; };
    auto realWait = [&]() -> Routine { co_await WaitRealSeconds{0.1}; real = true; };
    comp->StartRoutine(gameWait());
    comp->StartRoutine(realWait());
    Time::SetTimeScale(0);
    // Read after the scale is set to zero, so an unchanged count proves that no physics step ran
    // in the 60 frames.
    long long steps = Time::fixedStepCount();
    // Sixty frames of 0.01 s come to 0.6 s, well past the 0.1 s both coroutines wait for.
    host->RunFrames(60);
    EXPECT_FALSE(game);
    EXPECT_TRUE(real);
    EXPECT_EQ(Time::fixedStepCount(), steps);
}

TEST_F(RoutineTest, EndsWithItsHostAndByHandle) {
    int ticks = 0;
    auto forever = [&]() -> Routine {
        for (;;) {
            ++ticks;
            co_await NextFrame{};
        }
    };
    RoutineHandle h = comp->StartRoutine(forever());
    host->RunFrames(3);
    // One tick comes from the start itself and three from the frames.
    EXPECT_EQ(ticks, 4);
    h.Stop();
    host->RunFrames(3);
    EXPECT_EQ(ticks, 4);
    EXPECT_FALSE(h.IsRunning());

    RoutineHandle h2 = comp->StartRoutine(forever());
    comp->SetEnabled(false);
    host->RunFrames(2);
    // The restart adds a fifth tick at once. Disabling the host before the next frame prevents a
    // sixth, and enabling it again later does not revive this coroutine.
    EXPECT_EQ(ticks, 5);
    EXPECT_FALSE(h2.IsRunning());
    // A disabled host starts nothing.
    EXPECT_FALSE(comp->StartRoutine(forever()).IsRunning());
    comp->SetEnabled(true);
    RoutineHandle h3 = comp->StartRoutine(forever());
    DestroyImmediate(&comp->gameObject());
    // The component died with its object, so from here on only the handle may be used.
    host->RunFrames(2);
    EXPECT_FALSE(h3.IsRunning());
}

TEST_F(RoutineTest, NestedRoutinesRunToTheirEndAndExceptionsAreLogged) {
    std::vector<int> seq;
    auto inner = [&]() -> Routine {
        seq.push_back(1);
        co_await NextFrame{};
        seq.push_back(2);
    };
    auto outer = [&]() -> Routine {
        // The inner coroutine starts within the same call, hence the lone 1 before any frame has
        // run. The outer one continues only after the inner has pushed 2.
        co_await inner();
        seq.push_back(3);
        co_await WaitUntil([&] { return seq.size() >= 3; });
        throw std::runtime_error("routine failed");
    };
    RoutineHandle h = comp->StartRoutine(outer());
    EXPECT_EQ(seq, std::vector<int>{1});
    host->RunFrames(3);
    EXPECT_EQ(seq, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "routine failed"));
    EXPECT_FALSE(h.IsRunning());
}

TEST(FixedStepperTest, StepsMatchElapsedTimeAtCommonFrameRates) {
    for (int fps : {30, 60, 144}) {
        FixedStepper s;
        int steps = 0;
        // Ten seconds at 0.02 s per step make 500 steps whatever the frame rate; the tolerance of
        // one absorbs rounding in the summed fractions.
        for (int f = 0; f < fps * 10; ++f) steps += s.Advance(1.0 / fps);
        EXPECT_NEAR(steps, 500, 1) << fps << " fps";
    }
    FixedStepper s;
    // Ten seconds would be 500 steps. The zero advance that follows shows that the other 492 are
    // not kept for later.
    EXPECT_EQ(s.Advance(10.0), 8);  // a stall is capped, the rest dropped
    EXPECT_EQ(s.Advance(0.0), 0);
}

}  // namespace
