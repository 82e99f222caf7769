// The shutdown sequence: one order for every thread owner, each stop once, the process
// closed afterwards and open again after a reset.
#include "engine/core/Shutdown.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Files.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Threads.h"

namespace {

using engine::Shutdown;
using engine::ShutdownStage;

// Runs Shutdown with hooks that append their names to one list, so a whole sequence can be
// compared at once. A hook is pending from its construction until it is stopped or destroyed. Run
// goes through the stages Requests, Services, Media and Saves, newest hook first within a stage,
// and leaves the process closed until ResetProcessState. The last test puts the real save writer
// into that sequence and checks the result through the files on disk.
class ShutdownTest : public engine::testing::EngineTest {
protected:
    std::vector<std::string> stopped;
    // The returned function copies the name but reaches the list through this, so it must not
    // outlive the fixture; the hooks are locals of the test bodies and end earlier.
    std::function<void()> Note(std::string name) {
        return [this, name] { stopped.push_back(name); };
    }
};

TEST_F(ShutdownTest, StagesStopInOrderTheLaterHookOfAStageFirstEachOnce) {
    // Made in a mixed order on purpose, so that neither creation order nor its plain reverse gives
    // the expected result.
    Shutdown::Hook saves(ShutdownStage::Saves, "saves", Note("saves"));
    Shutdown::Hook video(ShutdownStage::Media, "video", Note("video"));
    Shutdown::Hook ads(ShutdownStage::Services, "ads", Note("ads"));
    Shutdown::Hook http(ShutdownStage::Requests, "http", Note("http"));
    Shutdown::Hook notifications(ShutdownStage::Services, "notifications", Note("notifications"));
    std::optional<Shutdown::Hook> gone;
    gone.emplace(ShutdownStage::Requests, "gone", Note("gone"));
    gone.reset();  // a hook that no longer lives is not stopped

    // Both ads and notifications are in Services; notifications was made later, so it stops first.
    const std::vector<std::string> order{"http", "notifications", "ads", "video", "saves"};
    std::vector<std::string> pending;  // other owners (an idle writer) may have hooks too
    // The name "gone" passes the filter so that the comparison fails if the destroyed hook is
    // still listed.
    for (auto& name : Shutdown::Pending())
        if (std::find(order.begin(), order.end(), name) != order.end() || name == "gone") pending.push_back(name);
    EXPECT_EQ(pending, order);
    EXPECT_FALSE(Shutdown::Closed());
    Shutdown::Run();
    EXPECT_EQ(stopped, order);
    EXPECT_TRUE(Shutdown::Closed());
    EXPECT_TRUE(Shutdown::Pending().empty());
    Shutdown::Run();
    EXPECT_EQ(stopped, order) << "a second run stops nothing twice";
}

TEST_F(ShutdownTest, HooksMadeByAStopRunTooAndAStopMayEndItsOwnHookOrThrow) {
    std::optional<Shutdown::Hook> late, self;
    Shutdown::Hook first(ShutdownStage::Requests, "first", [&] {
        stopped.push_back("first");
        // Services comes after the running Requests stage, so the new hook still gets its turn in
        // this run.
        late.emplace(ShutdownStage::Services, "late", Note("late"));
    });
    self.emplace(ShutdownStage::Media, "self", [&] {
        stopped.push_back("self");
        self.reset();  // the owner goes away inside its own stop
    });
    // Made after self in the same stage, so it throws before self is stopped; self and last must
    // still run, and the error is logged.
    Shutdown::Hook broken(ShutdownStage::Media, "broken", [] { throw std::runtime_error("stop broke"); });
    Shutdown::Hook last(ShutdownStage::Saves, "last", Note("last"));
    Shutdown::Run();
    EXPECT_EQ(stopped, (std::vector<std::string>{"first", "late", "self", "last"}));
    EXPECT_FALSE(self.has_value());
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "stop broke"));
}

TEST_F(ShutdownTest, AResetOpensTheProcessAgainAndNewHooksStopAtTheNextRun) {
    Shutdown::Run();
    EXPECT_TRUE(Shutdown::Closed());
    engine::ResetProcessState();
    EXPECT_FALSE(Shutdown::Closed());
    Shutdown::Hook again(ShutdownStage::Services, "again", Note("again"));
    Shutdown::Run();
    EXPECT_EQ(stopped, (std::vector<std::string>{"again"}));
}

TEST_F(ShutdownTest, LeavingTheScopeOfAtExitRunsTheSequence) {
    // The hook is declared outside the inner scope, so it is still pending when atExit is
    // destroyed.
    Shutdown::Hook hook(ShutdownStage::Saves, "hook", Note("hook"));
    { Shutdown::AtExit atExit; }
    EXPECT_EQ(stopped, (std::vector<std::string>{"hook"}));
}

TEST_F(ShutdownTest, TheSaveWriterIsDrainedAndJoinedLastAndRestartsAfterAReset) {
    // Taken before the writer starts, so a thread that was not joined shows up as one more at the
    // end.
    const int before = engine::testing::ThreadCount();
    engine::SaveQueue::Start(std::chrono::hours(1));  // only a drain ends the gathering
    const auto file = dataDir / "record.json";
    ASSERT_TRUE(engine::SaveFile(file, "kept"));
    bool writerRanAfterServices = false;
    // Services stops before Saves, so the writer must still be running here and must also write
    // what this stop hands over.
    Shutdown::Hook service(ShutdownStage::Services, "service", [&] {
        // A service stopping may still save; the writer takes it.
        writerRanAfterServices = engine::SaveQueue::Running();
        engine::SaveFile(dataDir / "late.json", "late");
    });
    Shutdown::Run();
    EXPECT_TRUE(writerRanAfterServices);
    EXPECT_FALSE(engine::SaveQueue::Running());
    EXPECT_EQ(engine::ReadFile(file).value_or(""), "kept");
    EXPECT_EQ(engine::ReadFile(dataDir / "late.json").value_or(""), "late");
    EXPECT_LE(engine::testing::ThreadCountSettledTo(before), before);

    engine::ResetProcessState();
    engine::Application::SetPersistentDataPath(dataDir.string());
    engine::SaveQueue::Start(std::chrono::hours(1));
    ASSERT_TRUE(engine::SaveFile(file, "second"));
    Shutdown::Run();
    EXPECT_FALSE(engine::SaveQueue::Running()) << "a start after a reset is stopped by the next run";
    EXPECT_EQ(engine::ReadFile(file).value_or(""), "second");
}

}  // namespace
