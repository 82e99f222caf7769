// A process reset returns every kind of process state to its start, so a test (or a
// replay) begins where the game begins.
#include "engine/host/ProcessState.h"

#include <gtest/gtest.h>

#include "engine/content/Resources.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/ProcessInstance.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/host/HeadlessHost.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "tests/support/EngineTest.h"

namespace engine::host_test {

// A type of the test's own, held through ProcessInstance below, so the reset is also checked on an
// instance of a type declared outside the engine.
struct Counter {
    int value = 0;
};

class ProcessStateTest : public testing::EngineTest {};

TEST_F(ProcessStateTest, AResetReturnsEveryKindOfStateToItsStart) {
    // Earlier tests in the same process may have left state behind, so the baseline is read only
    // after a reset.
    ResetProcessState();
    const double startTime = Time::time();
    const int startWidth = Screen::width();
    const float firstDraw = Random::Range(0.0f, 1.0f);
    // Reading the baseline drew a random number, so the generator is put back before the state is
    // disturbed.
    ResetProcessState();

    HeadlessHost host;
    GameObject::Create("Left over");
    host.RunFrames(5);
    Screen::SetSize(100, 200);
    // The reset forgets the data folder too: the preferences stay in this test's own.
    Application::SetPersistentDataPath(dataDir.string());
    PlayerPrefs::SetInt("level", 4);
    Resources::SetOverride("Settings/Stand-in", std::string(R"({"a": 1})"));
    // Get makes the instance on first use, which is why the check after the reset asks Exists:
    // another Get would just make a new one.
    ProcessInstance<Counter>::Get().value = 7;
    Random::Range(0.0f, 1.0f);
    Log::Error("before the reset");

    ResetProcessState();
    Application::SetPersistentDataPath(dataDir.string());
    EXPECT_EQ(World::Current().Find("Left over"), nullptr);
    EXPECT_EQ(World::Current().objectCount(), 0u);
    // Exact equality holds because both times are read straight after a reset, with no frame run
    // in between.
    EXPECT_EQ(Time::time(), startTime);
    EXPECT_EQ(Screen::width(), startWidth);
    EXPECT_FALSE(PlayerPrefs::HasKey("level"));  // never saved: the file has none
    EXPECT_FALSE(Resources::Exists("Settings/Stand-in"));
    EXPECT_FALSE(ProcessInstance<Counter>::Exists());
    EXPECT_EQ(Random::Range(0.0f, 1.0f), firstDraw);  // reseeded
    EXPECT_TRUE(Log::Captured().empty());
}

TEST_F(ProcessStateTest, TheHeadlessHostAdvancesItsVirtualClockByTheFrameDelta) {
    struct Case {
        double frameDelta;
        int frames;
        int fixedSteps;  // of 0.02 s each
    };
    // Expected steps are simulated time over 0.02 s: 30 frames of 1/30 s make 1 s, so 50 steps,
    // and 7 frames of 0.02 s make 7.
    const Case cases[] = {{1.0 / 30, 30, 50}, {1.0 / 60, 60, 50}, {1.0 / 144, 144, 50}, {0.02, 7, 7}};
    for (const Case& c : cases) {
        // Time and the step count run on across hosts, so without this the second case would start
        // from the first one's second.
        ResetProcessState();
        HeadlessHost::Options o;
        o.frameDelta = c.frameDelta;
        HeadlessHost host(o);
        host.RunFrames(c.frames);
        EXPECT_NEAR(host.clock(), c.frameDelta * c.frames, 1e-9) << c.frameDelta;
        EXPECT_NEAR(Time::time(), c.frameDelta * c.frames, 1e-6) << c.frameDelta;
        // Summed frame deltas can land just short of a multiple of 0.02, leaving the last step to
        // a later frame, so one step either way is accepted.
        EXPECT_NEAR(static_cast<double>(Time::fixedStepCount()), c.fixedSteps, 1) << c.frameDelta;
    }
}

}  // namespace engine::host_test
