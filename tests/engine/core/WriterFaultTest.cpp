// The atomic writer under injected I/O faults, hostile names and files, the read limits,
// stale temporary files and the data-folder lock.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/core/Files.h"
#include "tests/support/EngineTest.h"

namespace fs = std::filesystem;

namespace {

using engine::FileOp;

// Shared base of the plain tests and the parameterised fault tests.
class WriterTest : public engine::testing::EngineTest {
protected:
    std::vector<std::string> Names(const fs::path& dir) {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        // A directory iterator gives its entries in no set order, so they are sorted to make the
        // result comparable with a fixed list.
        std::sort(out.begin(), out.end());
        return out;
    }
};

// One injected failure: the step that fails, the errno it reports, and whether it fails on each
// call or only on the first.
struct Fault {
    FileOp op;
    int err;
    bool persistent;
};

// The fixture already derives from the gtest base class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second copy of that base.
class WriterFaultTest : public WriterTest, public ::testing::WithParamInterface<Fault> {};

// Every step of the writer fails in turn, once or for good: the previous content stays
// readable (after a failed folder fsync the new content is already in place, which is as
// good), the error names the file and the reason and is logged once, no temporary file
// stays, and a later save writes again.
TEST_P(WriterFaultTest, FailedStepKeepsTheOldContentAndReportsOnce) {
    const Fault f = GetParam();
    fs::path file = dataDir / "records" / "rec.json";
    // Written before the hook is set, so that there is old content to keep and the folder already
    // exists.
    ASSERT_TRUE(engine::WriteFileAtomic(file, "old"));
    int calls = 0;
    // Returning 0 lets the step go ahead, and an errno makes it fail with that error. The path
    // compared is the target file, also for the steps that work on the temporary file or the
    // folder. A one-time fault fires only while calls is 1, so the retry further down gets
    // through.
    engine::SetFileFaultHook([&](FileOp op, const fs::path& p) {
        if (op != f.op || p != file) return 0;
        ++calls;
        return (f.persistent || calls == 1) ? f.err : 0;
    });
    engine::Log::ClearCapture();
    std::string why;
    EXPECT_FALSE(engine::WriteFileAtomic(file, "new", true, &why));
    EXPECT_NE(why.find(std::strerror(f.err)), std::string::npos) << why;
    auto now = engine::ReadFile(file);
    ASSERT_TRUE(now.has_value());
    if (f.op == FileOp::DirFsync)
        EXPECT_EQ(*now, "new");
    else
        EXPECT_EQ(*now, "old");
    EXPECT_EQ(Names(file.parent_path()), std::vector<std::string>{"rec.json"});
    EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 1u);
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, file.string()));
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, std::strerror(f.err)));

    // The retry: fails quietly while the fault lasts, succeeds (and says so) once it is gone.
    bool second = engine::WriteFileAtomic(file, "newer");
    EXPECT_EQ(second, !f.persistent);
    EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 1u);
    // A failed folder fsync comes after the rename: the file holds each new content anyway.
    bool replaced = !f.persistent || f.op == FileOp::DirFsync;
    // With a persistent Write fault the file still holds "old"; with a persistent DirFsync fault
    // it went from "old" to "new" to "newer", although both calls returned false.
    EXPECT_EQ(*engine::ReadFile(file), replaced ? "newer" : *now);
    EXPECT_EQ(Names(file.parent_path()), std::vector<std::string>{"rec.json"});
    engine::SetFileFaultHook({});
    ASSERT_TRUE(engine::WriteFileAtomic(file, "last"));
    EXPECT_EQ(*engine::ReadFile(file), "last");
    // One-time faults logged this at the second write, persistent ones at the write just made; the
    // capture is not cleared in between, so the check fits both.
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Info, "Saved " + file.string() + " again"));
}

// Five steps, two errors and two durations give 5 * 2 * 2 = 20 cases.
std::vector<Fault> AllFaults() {
    std::vector<Fault> v;
    for (FileOp op : {FileOp::Open, FileOp::Write, FileOp::Fsync, FileOp::Rename, FileOp::DirFsync})
        for (int err : {ENOSPC, EIO})
            for (bool persistent : {false, true}) v.push_back({op, err, persistent});
    return v;
}
INSTANTIATE_TEST_SUITE_P(EachStep, WriterFaultTest, ::testing::ValuesIn(AllFaults()),
                         [](const ::testing::TestParamInfo<Fault>& i) {
                             std::string n = engine::FileOpName(i.param.op);
                             // Test names in gtest may not contain spaces, so they are taken out
                             // of the step name; the two suffixes then make each name unique.
                             n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
                             return n + (i.param.err == ENOSPC ? "_ENOSPC" : "_EIO") +
                                    (i.param.persistent ? "_Persistent" : "_Once");
                         });

TEST_F(WriterTest, PlantedLinksAtTemporaryNamesAreNotFollowed) {
    // The name the old writer would have used next, and a few around it.
    fs::path file = dataDir / "prefs.json";
    fs::path victim = dataDir / "victim.txt";
    ASSERT_TRUE(engine::WriteFileAtomic(victim, "untouched"));
    // Four links, numbered 0 to 3 under this process's id, match the four writes below. A writer
    // that opened such a name and followed the link would overwrite the victim.
    for (int n = 0; n < 4; ++n) {
        fs::path tmp = file;
        tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n);
        fs::create_symlink(victim, tmp);
    }
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(engine::WriteFileAtomic(file, "prefs " + std::to_string(i)));
    EXPECT_EQ(*engine::ReadFile(victim), "untouched");
    EXPECT_EQ(*engine::ReadFile(file), "prefs 3");
}

TEST_F(WriterTest, FilesAreTheOwnersOnlyAndNewFoldersToo) {
    fs::path file = dataDir / "a" / "b" / "rec";
    ASSERT_TRUE(engine::WriteFileAtomic(file, "x"));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // One write creates both levels, so the folder in between is checked as well as the one that
    // holds the file.
    for (fs::path d : {dataDir / "a", dataDir / "a" / "b"}) {
        ASSERT_EQ(::stat(d.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << d;
    }
    // A file where a folder should be is an error, not a crash or a silent success.
    ASSERT_TRUE(engine::WriteFileAtomic(dataDir / "plain", "x"));
    std::string why;
    EXPECT_FALSE(engine::WriteFileAtomic(dataDir / "plain" / "rec", "x", true, &why));
    EXPECT_NE(why.find("not a folder"), std::string::npos) << why;
}

TEST_F(WriterTest, ReadsOnlyRegularFilesWithinTheLimit) {
    fs::path regular = dataDir / "regular";
    // Exactly 100 bytes, so the limits 100 and 99 in the table sit on either side of the boundary:
    // a file as large as the limit is still read.
    ASSERT_TRUE(engine::WriteFileAtomic(regular, std::string(100, 'x')));
    // A link is judged by what it points to: this one reads like the file itself, while the one to
    // the device is refused.
    fs::create_symlink(regular, dataDir / "link-to-regular");
    fs::create_symlink("/dev/zero", dataDir / "link-to-zero");
    ASSERT_EQ(::mkfifo((dataDir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dataDir / "folder");
    struct Case {
        const char* name;
        size_t limit;
        bool ok;
        const char* reason;
    } cases[] = {
        {"regular", 100, true, ""},
        {"regular", 99, false, "more than the limit of 99"},
        {"link-to-regular", 1000, true, ""},
        {"link-to-zero", 1000, false, "not a regular file"},
        {"fifo", 1000, false, "not a regular file"},  // must not wait for a writer
        {"folder", 1000, false, "is a folder"},
        {"missing", 1000, false, "No such file"},
    };
    for (const Case& c : cases) {
        std::string why;
        auto text = engine::ReadFile(dataDir / c.name, c.limit, &why);
        EXPECT_EQ(text.has_value(), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(text->size(), 100u) << c.name;
        } else {
            EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
            // The reason has to name the file as well as the cause.
            EXPECT_NE(why.find(c.name), std::string::npos) << c.name << ": " << why;
        }
    }
}

// The sweep at start-up: only temporary files of the game's own files, in its own folders.
// A data folder given with --data-dir may be a folder that holds the player's other work.
TEST_F(WriterTest, StaleTemporaryFilesOfOurOwnFilesAreRemovedAndNothingElse) {
    const engine::OwnDataFiles own{{"prefs.json", "notifications.json"}, {"ObjectStorage", "Recovered"}};
    for (const char* d : {"ObjectStorage/deeper", "elsewhere", "Documents/project"}) fs::create_directories(dataDir / d);
    std::vector<fs::path> ours = {dataDir / "prefs.json.tmp-4242-0",
                                  dataDir / "prefs.json.tmp-17-9f3a0c1b22d4e5f6",
                                  dataDir / "prefs.json.corrupt-2.tmp-5-ab",
                                  dataDir / "notifications.json.tmp-8-c0ffee",
                                  dataDir / "ObjectStorage" / "Normal.MetaData.tmp-99-12"};
    std::vector<fs::path> kept = {dataDir / "prefs.json", dataDir / "notes.tmp-12-xyz",
                                  dataDir / "notes.tmp--12", dataDir / "a.tmp-12-",
                                  dataDir / ".tmp-1-2", dataDir / "prefs.json.corrupt-1",
                                  dataDir / "thesis.tex.tmp-2024-cafe",            // a name of ours, not a file
                                  dataDir / "prefs.jsonx.tmp-1-2",
                                  dataDir / "prefs.json.corrupt-x.tmp-1-2",
                                  dataDir / "Documents" / "project" / "thesis.tex.tmp-2024-cafe",
                                  dataDir / "Documents" / "project" / "prefs.json.tmp-1-2",
                                  dataDir / "ObjectStorage" / "deeper" / "y.tmp-1-2",  // below our folder
                                  dataDir / "elsewhere" / "x.tmp-1-2"};
    for (auto& p : ours) ASSERT_TRUE(engine::WriteFileAtomic(p, "half"));
    for (auto& p : kept) ASSERT_TRUE(engine::WriteFileAtomic(p, "keep"));
    // Links to folders outside are not walked into, not even one standing in for our own.
    fs::create_directory_symlink(dataDir / "elsewhere", dataDir / "ObjectStorage" / "link");
    fs::create_directory_symlink(dataDir / "elsewhere", dataDir / "Recovered");
    EXPECT_EQ(engine::RemoveStaleTempFiles(dataDir, own), static_cast<int>(ours.size()));
    for (auto& p : ours) EXPECT_FALSE(fs::exists(p)) << p;
    for (auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_EQ(engine::RemoveStaleTempFiles(dataDir, own), 0);
    EXPECT_EQ(engine::RemoveStaleTempFiles(dataDir / "missing", own), 0);
}

TEST_F(WriterTest, DataFolderLockIsExclusiveUntilReleased) {
    fs::path dir = dataDir / "game";
    // The locks are separate objects in one process and must still exclude each other, so a lock
    // owned by the process as a whole, such as a POSIX fcntl record lock, would not be enough
    // alone.
    engine::DataFolderLock first, second;
    std::string why;
    // Nothing has created the folder yet, so taking the lock has to create it.
    EXPECT_EQ(first.Acquire(dir, &why), engine::DataFolderLock::Result::Locked) << why;
    EXPECT_EQ(second.Acquire(dir, &why), engine::DataFolderLock::Result::InUse);
    EXPECT_NE(why.find("in use"), std::string::npos) << why;
    EXPECT_FALSE(second.Held());
    first.Release();
    EXPECT_EQ(second.Acquire(dir, &why), engine::DataFolderLock::Result::Locked) << why;

    ASSERT_TRUE(engine::WriteFileAtomic(dataDir / "file", "x"));
    engine::DataFolderLock third;
    // Failed is distinct from InUse, so a caller can tell a path that cannot be locked from a
    // folder that another holder has.
    EXPECT_EQ(third.Acquire(dataDir / "file", &why), engine::DataFolderLock::Result::Failed);
    EXPECT_NE(why.find("not a folder"), std::string::npos) << why;
}

}  // namespace
