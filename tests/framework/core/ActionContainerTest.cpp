/*
 * Tests of a queue that holds callbacks and coroutines until it is invoked. The first half drives
 * a plain container by hand through Invoke; the second half queues through static functions and
 * lets host->RunFrame make the passes. Actions append names to one shared list, so its contents
 * and order show what ran and when. Coroutines need a component to run on, so those tests also
 * cover what happens when there is none and when it is destroyed.
 */
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/ActionContainer.h"
#include "framework/core/MainThreadActionContainer.h"
#include "tests/support/EngineTest.h"

using engine::Log;
using engine::LogLevel;
using engine::Routine;
using engine::Time;
using zk::ActionContainer;
using zk::MainThreadActionContainer;

namespace {

class ActionContainerTest : public engine::testing::EngineTest {
protected:
    std::vector<std::string> ran;
};

TEST_F(ActionContainerTest, RunsPendingActionsOnceInOrder) {
    ActionContainer q;
    q.Invoke();  // nothing pending: nothing happens
    q.Add([this] { ran.push_back("a"); });
    q.Add(ActionContainer::Action{});  // an empty action is ignored
    q.Add([this] { ran.push_back("b"); });
    EXPECT_TRUE(q.HasActions());
    q.Invoke();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(q.HasActions());
    q.Invoke();
    // The count stays at 2 because Invoke takes actions out of the queue; a second pass does not
    // replay them.
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(ActionContainerTest, AnActionQueuedDuringABatchRunsAtTheNextPass) {
    ActionContainer q;
    // This action adds to the queue that is running it. If Invoke held a non-recursive lock while
    // calling actions, the Add here, or the thread's Add that join waits for, would hang the test.
    q.Add([&] {
        ran.push_back("first");
        q.Add([&] { ran.push_back("queued by the batch"); });
        // Another thread adds while this batch runs; joined so it has certainly added.
        std::thread([&] { q.Add([&] { ran.push_back("queued by a thread"); }); }).join();
    });
    // Added after the first action but before Invoke, so it belongs to the first batch and runs
    // ahead of everything queued from inside that batch.
    q.Add([&] { ran.push_back("second"); });
    q.Invoke();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    q.Invoke();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "queued by the batch", "queued by a thread"}));
}

TEST_F(ActionContainerTest, AnActionThatThrowsEndsItsBatchButNotLaterOnes) {
    ActionContainer q;
    q.Add([this] { ran.push_back("before"); });
    q.Add([] { throw std::runtime_error("ad SDK gone"); });
    q.Add([this] { ran.push_back("dropped with the batch"); });
    // The exception reaches the caller of Invoke. The third action was already part of the batch,
    // so it is lost and not kept for a retry, as the final list shows.
    EXPECT_THROW(q.Invoke(), std::runtime_error);
    q.Add([this] { ran.push_back("later"); });
    q.Invoke();
    EXPECT_EQ(ran, (std::vector<std::string>{"before", "later"}));
}

TEST_F(ActionContainerTest, AQueuedRoutineStartsOnTheBehaviour) {
    auto* hostComp = engine::GameObject::Create("Host")->AddComponent<engine::Component>();
    ActionContainer q(hostComp);
    // -1 marks a point the body has not reached yet.
    long long startFrame = -1, resumedFrame = -1;
    // The lambda outlives the routine: a coroutine lambda's captures live in the lambda.
    auto body = [&]() -> Routine {
        startFrame = Time::frameCount();
        co_await engine::NextFrame{};
        resumedFrame = Time::frameCount();
    };
    q.Add(body());
    q.Add(Routine{});  // an empty routine is ignored
    // The frame passes with the routine only queued: neither calling body() nor running a frame
    // starts it, only Invoke does.
    host->RunFrame();
    EXPECT_EQ(startFrame, -1);  // queued, not started
    // Invoke runs the body up to its first co_await before returning, so startFrame already holds
    // the current frame number. The rest resumes one frame later.
    q.Invoke();
    EXPECT_EQ(startFrame, Time::frameCount());
    host->RunFrame();
    EXPECT_EQ(resumedFrame, startFrame + 1);
}

TEST_F(ActionContainerTest, ARoutineWithoutAHostIsDroppedWithAnError) {
    // No component is given, so a coroutine has nothing to run on. Its body must not even begin,
    // and the loss is reported in the log.
    ActionContainer q;
    bool started = false;
    auto body = [&]() -> Routine {
        started = true;
        co_return;
    };
    q.Add(body());
    q.Invoke();
    EXPECT_FALSE(started);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "Queued routine dropped"));
}

// ---- the main-thread container in the frame loop ----

TEST_F(ActionContainerTest, EachQueueRunsAtItsPassOfTheFrame) {
    ASSERT_NE(MainThreadActionContainer::Instance(), nullptr);
    host->SetFrameDelta(0.02);  // one physics step per frame
    host->RunFrame();
    // Queued in the reverse of the expected order, so the result can only come from where each
    // pass sits in the frame and not from the order of adding.
    MainThreadActionContainer::AddActionOnLateUpdate([this] { ran.push_back("late"); });
    MainThreadActionContainer::AddActionOnUpdate([this] { ran.push_back("update"); });
    MainThreadActionContainer::AddActionOnFixedUpdate([this] {
        ran.push_back(Time::inFixedTimeStep() ? "fixed in a step" : "fixed outside a step");
    });
    host->RunFrame();
    EXPECT_EQ(ran, (std::vector<std::string>{"fixed in a step", "update", "late"}));
    // A further frame adds nothing: each of the three queues was emptied by its own pass.
    host->RunFrame();
    EXPECT_EQ(ran.size(), 3u);
}

// Writes a line at each Update through a pointer it does not check, so log must be set before the
// first frame runs.
struct Recorder : engine::Component {
    std::vector<std::string>* log = nullptr;
    void Update() override { log->push_back("component update"); }
};

TEST_F(ActionContainerTest, TheUpdateQueueRunsAfterEveryComponentsUpdate) {
    // The container is made before the component, so running in order of creation would put the
    // queue first and fail the test.
    MainThreadActionContainer::Instance();
    auto* r = engine::GameObject::Create("Late comer")->AddComponent<Recorder>();
    r->log = &ran;
    host->RunFrame();
    // Drops what the component wrote in its first frame, leaving exactly one entry from each side
    // to compare.
    ran.clear();
    MainThreadActionContainer::AddActionOnUpdate([this] { ran.push_back("queued"); });
    host->RunFrame();
    EXPECT_EQ(ran, (std::vector<std::string>{"component update", "queued"}));
}

TEST_F(ActionContainerTest, AThrowingActionIsLoggedAndTheNextFrameGoesOn) {
    MainThreadActionContainer::Instance();
    MainThreadActionContainer::AddActionOnUpdate([] { throw std::runtime_error("callback failed"); });
    MainThreadActionContainer::AddActionOnUpdate([this] { ran.push_back("same batch"); });
    // Unlike a direct Invoke, the frame loop does not pass the exception on: it ends up in the log
    // and RunFrame returns normally. The rest of the batch is still lost.
    host->RunFrame();
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "callback failed"));
    MainThreadActionContainer::AddActionOnUpdate([this] { ran.push_back("next batch"); });
    host->RunFrame();
    EXPECT_EQ(ran, (std::vector<std::string>{"next batch"}));
}

TEST_F(ActionContainerTest, WorkQueuedAcrossASceneLoadWaitsForTheNextContainer) {
    engine::Resources::SetOverride("Scenes/Empty", R"({"type": "Scene", "objects": []})");
    MainThreadActionContainer* before = MainThreadActionContainer::Instance();
    // Loading a scene removes the container, while the queues accept work without one.
    ASSERT_TRUE(engine::World::Current().LoadScene("Scenes/Empty"));
    EXPECT_FALSE(MainThreadActionContainer::IsInstantiated());
    // Adding from another thread must not create a container; the frame that follows would
    // otherwise run the action too early.
    std::thread([this] { MainThreadActionContainer::AddActionOnUpdate([this] { ran.push_back("kept"); }); }).join();
    host->RunFrame();
    EXPECT_TRUE(ran.empty());
    MainThreadActionContainer* after = MainThreadActionContainer::Instance();
    EXPECT_NE(after, before);
    host->RunFrame();
    EXPECT_EQ(ran, (std::vector<std::string>{"kept"}));
}

TEST_F(ActionContainerTest, AQueuedRoutineStartsOnTheContainerAndEndsWithIt) {
    MainThreadActionContainer* c = MainThreadActionContainer::Instance();
    int steps = 0;
    auto body = [&]() -> Routine {
        // The loop has no exit of its own, so only the end of the component it runs on can stop
        // the count.
        for (;;) {
            ++steps;
            co_await engine::NextFrame{};
        }
    };
    MainThreadActionContainer::AddActionOnUpdate(body());
    host->RunFrame();
    EXPECT_EQ(steps, 1);
    host->RunFrame();
    EXPECT_EQ(steps, 2);
    engine::Destroy(&c->gameObject());
    host->RunFrames(3);
    EXPECT_EQ(steps, 3);  // the frame of the destroy still runs; then the routine ends with its host
}

TEST_F(ActionContainerTest, AResetDropsPendingWork) {
    // Queued without asking for a container first; the pending work is held apart from any
    // instance.
    MainThreadActionContainer::AddActionOnUpdate([this] { ran.push_back("stale"); });
    EXPECT_TRUE(MainThreadActionContainer::HasPendingActions());
    engine::testing::ResetProcessState();
    EXPECT_FALSE(MainThreadActionContainer::HasPendingActions());
    // A container is created after the reset so that leftover work would have something to run it.
    // Without one, the empty list would prove nothing.
    MainThreadActionContainer::Instance();
    host->RunFrame();
    EXPECT_TRUE(ran.empty());
}

}  // namespace
