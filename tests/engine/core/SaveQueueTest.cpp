// The writer thread: one batch per gathering delay, the last content per file, unchanged
// files skipped, order kept, everything on disk after Flush, failures reported and retried.
#include <cerrno>
#include <vector>

#include "engine/core/Files.h"
#include "tests/support/EngineTest.h"

namespace fs = std::filesystem;

namespace {

using engine::FileOp;
using engine::SaveQueue;

class SaveQueueTest : public engine::testing::EngineTest {
protected:
    void TearDown() override {
        SaveQueue::Stop();
        EngineTest::TearDown();
    }
    // The files renamed into place, in order, as the fault seam sees them.
    std::vector<std::string> renames;
    void WatchRenames() {
        engine::SetFileFaultHook([this](FileOp op, const fs::path& p) {
            if (op == FileOp::Rename) renames.push_back(p.filename().string());
            return 0;
        });
    }
};

TEST_F(SaveQueueTest, OneBatchHoldsTheLastContentOfEachFileInOrder) {
    // A long delay: only Flush ends the gathering, so the batch is exactly what was handed over.
    SaveQueue::Start(std::chrono::hours(1));
    WatchRenames();
    const fs::path a = dataDir / "a.json", b = dataDir / "ObjectStorage" / "b", c = dataDir / "c.json";
    auto before = SaveQueue::GetStats();
    EXPECT_TRUE(engine::SaveFile(b, "b1"));
    EXPECT_TRUE(engine::SaveFile(a, "a1"));
    EXPECT_TRUE(engine::SaveFile(b, "b2"));
    EXPECT_TRUE(engine::SaveFile(c, "c1"));
    EXPECT_TRUE(engine::SaveFile(a, "a2"));
    EXPECT_FALSE(fs::exists(a)) << "nothing is written on the caller's thread";
    SaveQueue::Flush();
    EXPECT_EQ(*engine::ReadFile(a), "a2");
    EXPECT_EQ(*engine::ReadFile(b), "b2");
    EXPECT_EQ(*engine::ReadFile(c), "c1");
    EXPECT_EQ(renames, (std::vector<std::string>{"b", "a.json", "c.json"}));
    auto after = SaveQueue::GetStats();
    EXPECT_EQ(after.batches - before.batches, 1u);
    EXPECT_EQ(after.filesWritten - before.filesWritten, 3u);
    // Three files and their two folders.
    EXPECT_EQ(after.fsyncs - before.fsyncs, 5u);

    // Unchanged bytes are not written again; a changed file is.
    renames.clear();
    EXPECT_TRUE(engine::SaveFile(a, "a2"));
    EXPECT_TRUE(engine::SaveFile(c, "c2"));
    SaveQueue::Flush();
    EXPECT_EQ(renames, std::vector<std::string>{"c.json"});
    EXPECT_EQ(SaveQueue::GetStats().unchangedSkipped - after.unchangedSkipped, 1u);
}

TEST_F(SaveQueueTest, GatheringEndsByItselfWithinTheDelay) {
    SaveQueue::Start(std::chrono::milliseconds(1));
    const fs::path a = dataDir / "a.json";
    EXPECT_TRUE(engine::SaveFile(a, "x"));
    // Stop drains what is pending: quitting loses nothing handed over.
    SaveQueue::Stop();
    EXPECT_EQ(*engine::ReadFile(a), "x");
    // Without the thread, saves are written at once again.
    EXPECT_TRUE(engine::SaveFile(a, "y"));
    EXPECT_EQ(*engine::ReadFile(a), "y");
}

TEST_F(SaveQueueTest, AFailingFileIsReportedOnceLeavesNoTemporaryAndIsRetried) {
    for (FileOp failing : {FileOp::Open, FileOp::Write, FileOp::Fsync, FileOp::Rename, FileOp::DirFsync}) {
        SCOPED_TRACE(engine::FileOpName(failing));
        SaveQueue::Start(std::chrono::hours(1));
        const fs::path bad = dataDir / "bad.json", good = dataDir / "sub" / "good.json";
        ASSERT_TRUE(engine::SaveFile(bad, "old"));
        SaveQueue::Flush();
        engine::Log::ClearCapture();
        engine::SetFileFaultHook([&](FileOp op, const fs::path& p) { return op == failing && p == bad ? EIO : 0; });
        engine::SaveFile(bad, "new");
        engine::SaveFile(good, "fine");
        SaveQueue::Flush();
        engine::SaveFile(bad, "new");
        SaveQueue::Flush();
        EXPECT_EQ(*engine::ReadFile(good), "fine") << "one failing file does not stop the others";
        EXPECT_EQ(*engine::ReadFile(bad), failing == FileOp::DirFsync ? "new" : "old");
        EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 1u);
        for (auto& e : fs::recursive_directory_iterator(dataDir))
            EXPECT_FALSE(engine::IsTempFileName(e.path().filename().string())) << e.path();
        // The same bytes again once the fault is gone: written, since the last write failed.
        engine::SetFileFaultHook({});
        engine::SaveFile(bad, "new");
        SaveQueue::Flush();
        EXPECT_EQ(*engine::ReadFile(bad), "new");
        EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Info, "Saved " + bad.string() + " again"));
        SaveQueue::Stop();
        fs::remove(bad);
        fs::remove(good);
        engine::ResetWriteFailures();
    }
}

}  // namespace
