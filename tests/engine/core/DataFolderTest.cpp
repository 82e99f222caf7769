// Preparing the data folder at start-up: made when missing, refused with its name when it
// cannot be made or a file stands in its place, and an older folder moved to the current
// name once.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Application.h"
#include "engine/core/DataFolder.h"
#include "tests/support/EngineTest.h"

namespace engine::testing {
namespace {

namespace fs = std::filesystem;

class DataFolderTest : public EngineTest {
protected:
    void Touch(const fs::path& f, const std::string& text = "x") { std::ofstream(f) << text; }
    std::string ReadAll(const fs::path& f) {
        std::ifstream in(f);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(DataFolderTest, UsableFoldersAreMadeAndOthersRefusedByName) {
    Touch(dataDir / "file");
    struct Case {
        fs::path dir;
        bool ok;
        const char* says;
    };
    const Case cases[] = {
        {dataDir / "fresh", true, ""},
        {dataDir / "deep/er/still", true, ""},
        {dataDir, true, ""},
        {dataDir / "file", false, "is not a folder"},
        {dataDir / "file/inside", false, "cannot be created"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(EnsureDataFolder(c.dir, &error), c.ok) << c.dir;
        if (c.ok) {
            EXPECT_TRUE(fs::is_directory(c.dir)) << c.dir;
        } else {
            EXPECT_NE(error.find(c.dir.string()), std::string::npos) << error;
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
    }
    EXPECT_EQ(ReadAll(dataDir / "file"), "x");  // refused, and left as it was
}

TEST_F(DataFolderTest, AGivenFolderThatIsAFileIsRefusedAndNotTakenAsTheDataPath) {
    Touch(dataDir / "taken");
    std::string error, note;
    EXPECT_FALSE(PrepareDataFolder((dataDir / "taken").string(), "old", &error, &note));
    EXPECT_NE(error.find((dataDir / "taken").string()), std::string::npos);
    EXPECT_NE(Application::persistentDataPath(), (dataDir / "taken").string());
}

TEST_F(DataFolderTest, TheOldFolderMovesToTheNewNameOnceAndNeverOverAnExistingOne) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    std::string restore = saved ? saved : "";
    setenv("XDG_DATA_HOME", dataDir.c_str(), 1);
    const std::string id = Application::identifier();
    fs::create_directories(dataDir / "com.old.game");
    Touch(dataDir / "com.old.game/prefs.json", "{\"Level\": \"7\"}");
    std::string error, note;
    ASSERT_TRUE(PrepareDataFolder("", "com.old.game", &error, &note)) << error;
    EXPECT_EQ(ReadAll(dataDir / id / "prefs.json"), "{\"Level\": \"7\"}");
    EXPECT_FALSE(fs::exists(dataDir / "com.old.game"));
    EXPECT_NE(note.find("com.old.game"), std::string::npos);
    EXPECT_EQ(Application::persistentDataPath(), (dataDir / id).string());
    // An old folder that turns up again later stays where it is: the new one wins.
    fs::create_directories(dataDir / "com.old.game");
    Touch(dataDir / "com.old.game/prefs.json", "old");
    note.clear();
    ASSERT_TRUE(PrepareDataFolder("", "com.old.game", &error, &note));
    EXPECT_TRUE(note.empty());
    EXPECT_EQ(ReadAll(dataDir / id / "prefs.json"), "{\"Level\": \"7\"}");
    EXPECT_EQ(ReadAll(dataDir / "com.old.game/prefs.json"), "old");
    // A file under the old name is not a data folder: not moved.
    fs::remove_all(dataDir / id);
    fs::remove_all(dataDir / "com.old.game");
    Touch(dataDir / "com.old.game");
    ASSERT_TRUE(PrepareDataFolder("", "com.old.game", &error, &note));
    EXPECT_TRUE(fs::is_directory(dataDir / id));
    EXPECT_TRUE(fs::is_regular_file(dataDir / "com.old.game"));
    if (saved) setenv("XDG_DATA_HOME", restore.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace engine::testing
