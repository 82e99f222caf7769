/*
 * Tests of the component that turns pauses, quits and device rotation into events, and that
 * answers static questions about orientation and network. Watch creates it and counts its events
 * in the fixture; the tests then act through the host, the manual clock and the simulated device
 * state. Orientation tests set the allowed orientations and the first reading before calling
 * Watch, because the detector's starting state depends on both. The last two tests cover scene
 * loads and the link to the action container.
 */
#include <chrono>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Input.h"
#include "engine/core/Screen.h"
#include "framework/core/ApplicationStatusDetector.h"
#include "framework/core/MainThreadActionContainer.h"
#include "tests/support/EngineTest.h"

using engine::DeviceOrientation;
using engine::Input;
using engine::Screen;
using zk::ApplicationStatusDetector;

namespace {

class ApplicationStatusDetectorTest : public engine::testing::EngineTest {
protected:
    // Subscribes to every event of the (created) detector.
    ApplicationStatusDetector& Watch() {
        ApplicationStatusDetector* d = ApplicationStatusDetector::Instance();
        d->OnSuspend.Subscribe([this] { ++suspends; });
        // The event carries the time away, and count() gives it in seconds: 10 s plus 5500 ms
        // arrives as 15.5.
        d->OnResume.Subscribe([this](engine::Duration away) { resumes.push_back(away.count()); });
        d->OnQuit.Subscribe([this] { ++quits; });
        d->OnChangeOrientation.Subscribe([this](DeviceOrientation o) { turns.push_back(o); });
        return *d;
    }
    // Changes the reading and then runs a quarter of a second of frames, so the watch sees this
    // reading before the next one replaces it.
    void TurnTo(DeviceOrientation o) {
        Input::SetDeviceOrientation(o);
        host->RunSeconds(0.25);
    }
    int suspends = 0, quits = 0;
    std::vector<double> resumes;
    std::vector<DeviceOrientation> turns;
};

TEST_F(ApplicationStatusDetectorTest, PauseTwiceThenResumeCountsFromTheFirstPause) {
    Watch();
    host->Pause(true);
    engine::Clock::Advance(std::chrono::seconds(10));
    // The second pause is ignored. Had it restarted the measurement, the result would be 5.5
    // instead of 10 + 5.5 = 15.5.
    host->Pause(true);
    engine::Clock::Advance(std::chrono::milliseconds(5500));
    host->Pause(false);
    // A repeated resume raises nothing, because the first one already closed the pause.
    host->Pause(false);
    EXPECT_EQ(suspends, 1);
    ASSERT_EQ(resumes.size(), 1u);
    EXPECT_DOUBLE_EQ(resumes[0], 15.5);
    // A second round is measured from its own pause.
    host->Pause(true);
    engine::Clock::Advance(std::chrono::seconds(2));
    host->Pause(false);
    EXPECT_EQ(suspends, 2);
    ASSERT_EQ(resumes.size(), 2u);
    EXPECT_DOUBLE_EQ(resumes[1], 2.0);
}

TEST_F(ApplicationStatusDetectorTest, ResumeWithoutAPauseRaisesNothing) {
    Watch();
    host->Pause(false);
    EXPECT_EQ(suspends, 0);
    EXPECT_TRUE(resumes.empty());
}

TEST_F(ApplicationStatusDetectorTest, QuitIsReported) {
    Watch();
    host->Quit();
    EXPECT_EQ(quits, 1);
}

TEST_F(ApplicationStatusDetectorTest, RotatableMeansMoreThanOneAllowedOrientation) {
    // Rows with none or just one orientation allowed must give false; two or more give true,
    // whichever they are.
    struct Case {
        bool portrait, upsideDown, left, right, rotatable;
    } cases[] = {
        {false, false, false, false, false}, {true, false, false, false, false}, {false, false, false, true, false},
        {true, true, false, false, true},    {false, false, true, true, true},   {true, true, true, true, true},
    };
    for (const Case& c : cases) {
        Screen::SetAutorotate(c.portrait, c.upsideDown, c.left, c.right);
        EXPECT_EQ(ApplicationStatusDetector::IsOrientationRotatable(), c.rotatable)
            << c.portrait << c.upsideDown << c.left << c.right;
    }
}

TEST_F(ApplicationStatusDetectorTest, NetworkConnectionUnlessNotReachable) {
    using engine::NetworkReachability;
    engine::Application::SetInternetReachability(NetworkReachability::NotReachable);
    EXPECT_FALSE(ApplicationStatusDetector::HasNetworkConnection());
    // Mobile data counts as a connection just as a local network does.
    engine::Application::SetInternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_TRUE(ApplicationStatusDetector::HasNetworkConnection());
    engine::Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_TRUE(ApplicationStatusDetector::HasNetworkConnection());
}

TEST_F(ApplicationStatusDetectorTest, OrientationWatchReportsTurnsBetweenUprightOrientations) {
    Screen::SetAutorotate(true, false, true, true);
    Input::SetDeviceOrientation(DeviceOrientation::Portrait);
    Watch();
    // Lets the watch settle on Portrait as its starting point before the first turn.
    host->RunSeconds(0.25);
    TurnTo(DeviceOrientation::LandscapeLeft);
    TurnTo(DeviceOrientation::FaceUp);         // flat readings are skipped
    TurnTo(DeviceOrientation::LandscapeLeft);  // back where it was: no turn
    TurnTo(DeviceOrientation::Unknown);
    TurnTo(DeviceOrientation::LandscapeRight);
    // Turns are measured against the last upright reading, not the last reading. From Portrait,
    // LandscapeLeft is a turn; FaceUp is skipped, so the same LandscapeLeft after it is no change;
    // Unknown is skipped too, and LandscapeRight is the second turn.
    EXPECT_EQ(turns, (std::vector<DeviceOrientation>{DeviceOrientation::LandscapeLeft,
                                                     DeviceOrientation::LandscapeRight}));
}

TEST_F(ApplicationStatusDetectorTest, AWatchStartedFlatAdoptsTheFirstUprightReadingSilently) {
    Screen::SetAutorotate(true, false, true, true);
    Input::SetDeviceOrientation(DeviceOrientation::FaceUp);
    Watch();
    host->RunSeconds(0.25);
    // FaceUp gave no orientation to compare with, so Portrait becomes the starting point without
    // an event. The next upright change is the first one reported.
    TurnTo(DeviceOrientation::Portrait);
    EXPECT_TRUE(turns.empty());
    TurnTo(DeviceOrientation::LandscapeLeft);
    EXPECT_EQ(turns, (std::vector<DeviceOrientation>{DeviceOrientation::LandscapeLeft}));
}

TEST_F(ApplicationStatusDetectorTest, PortraitOnlyStartsNoWatch) {
    // With a single allowed orientation the detector starts no watch of its own, so the two turns
    // below go unreported.
    Screen::SetAutorotate(true, false, false, false);
    Input::SetDeviceOrientation(DeviceOrientation::Portrait);
    Watch();
    TurnTo(DeviceOrientation::LandscapeLeft);
    TurnTo(DeviceOrientation::Portrait);
    EXPECT_TRUE(turns.empty());
    // Started by hand, it watches.
    EXPECT_TRUE(ApplicationStatusDetector::Instance()->DetectOrientationChange().IsRunning());
    // No frame runs between starting the watch and this turn, so the watch must have taken
    // Portrait as its starting point during the call itself. Reading it later would adopt
    // LandscapeRight silently.
    TurnTo(DeviceOrientation::LandscapeRight);
    EXPECT_EQ(turns, (std::vector<DeviceOrientation>{DeviceOrientation::LandscapeRight}));
}

TEST_F(ApplicationStatusDetectorTest, SurvivesSceneLoads) {
    engine::Resources::SetOverride("Scenes/Empty", R"({"type": "Scene", "objects": []})");
    ApplicationStatusDetector* d = ApplicationStatusDetector::Instance();
    // The same pointer after the load shows that the detector is kept, whereas the action
    // container is removed by a scene load.
    ASSERT_TRUE(engine::World::Current().LoadScene("Scenes/Empty"));
    EXPECT_EQ(ApplicationStatusDetector::Instance(), d);
}

TEST_F(ApplicationStatusDetectorTest, BringsBackTheActionContainerWhenWorkWaits) {
    ApplicationStatusDetector::Instance();
    bool ran = false;
    // Queuing alone creates no container, as the next check shows. The detector has to notice the
    // waiting work.
    zk::MainThreadActionContainer::AddActionOnUpdate([&] { ran = true; });
    EXPECT_FALSE(zk::MainThreadActionContainer::IsInstantiated());
    // Two frames leave room for the detector to bring the container back and for the container to
    // run the action.
    host->RunFrames(2);
    EXPECT_TRUE(zk::MainThreadActionContainer::IsInstantiated());
    EXPECT_TRUE(ran);
}

}  // namespace
