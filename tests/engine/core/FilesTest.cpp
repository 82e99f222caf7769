#include "engine/core/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "tests/support/EngineTest.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class FilesTest : public testing::EngineTest {
protected:
    // Names in the folder other than the ones expected: stray temporary files.
    static int StrayFiles(const fs::path& dir, const std::string& keep) {
        int n = 0;
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename() != keep) ++n;
        return n;
    }
};

TEST_F(FilesTest, AtomicWriteReplacesTheWholeContentAndLeavesNothingElse) {
    const fs::path dir = dataDir / "nested" / "folder";  // created on demand
    const fs::path file = dir / "record.json";
    const std::string big(1 << 20, 'x');
    struct Case {
        std::string data;
        bool flush;
    };
    const Case cases[] = {{"first, longer content", true}, {"short", false}, {"", true}, {big, false}, {"end", true}};
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFileAtomic(file, c.data, c.flush)) << c.data.size();
        EXPECT_EQ(ReadFile(file), c.data) << c.data.size();
        EXPECT_EQ(StrayFiles(dir, "record.json"), 0);
    }
}

TEST_F(FilesTest, AFailedAtomicWriteKeepsTheOldContent) {
    const fs::path file = dataDir / "record.json";
    ASSERT_TRUE(WriteFileAtomic(file, "old"));
    // The parent is a file: no temporary file can be made beside the target.
    const fs::path blocked = dataDir / "record.json" / "inner";
    EXPECT_FALSE(WriteFileAtomic(blocked, "new"));
    EXPECT_EQ(ReadFile(file), "old");
    // The target is a folder: the rename fails after the temporary file was written.
    fs::create_directories(dataDir / "folder");
    EXPECT_FALSE(WriteFileAtomic(dataDir / "folder", "new"));
    EXPECT_TRUE(fs::is_directory(dataDir / "folder"));
    EXPECT_EQ(StrayFiles(dataDir, "record.json"), 1);  // only the folder itself
    EXPECT_EQ(Log::Count(LogLevel::Error), 2u);
}

TEST_F(FilesTest, MoveAsideTakesTheFirstFreeNumber) {
    const fs::path file = dataDir / "prefs.json";
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(WriteFileAtomic(file, "copy " + std::to_string(n)));
        auto aside = MoveAside(file);
        ASSERT_TRUE(aside);
        EXPECT_EQ(aside->filename().string(), "prefs.json.corrupt-" + std::to_string(n));
        EXPECT_EQ(ReadFile(*aside), "copy " + std::to_string(n));
        EXPECT_FALSE(fs::exists(file));
    }
    fs::remove(dataDir / "prefs.json.corrupt-2");
    ASSERT_TRUE(WriteFileAtomic(file, "again"));
    EXPECT_EQ(MoveAside(file)->filename().string(), "prefs.json.corrupt-2");
    EXPECT_FALSE(MoveAside(dataDir / "missing.json"));
}

}  // namespace
}  // namespace engine
