// Preparing the data folder at start-up: made when missing, refused with its name when it
// cannot be made or a file stands in its place, and an older folder moved to the current
// name once.
#include <gtest/gtest.h>

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/DataFolder.h"
#include "tests/support/EngineTest.h"
#include "tests/support/ScopedEnv.h"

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
        // A folder no file can be made in: as root the permission bits allow it, the making fails.
        {"/proc", false, ::geteuid() == 0 ? "cannot be written" : "belongs to another user"},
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
    EXPECT_TRUE(fs::is_empty(dataDir / "fresh")) << "checking that files can be made leaves none behind";
}

// What another user of the machine could plant in would be read as the player's own.
TEST_F(DataFolderTest, AFolderOfAnotherUserOrWritableByOthersIsRefused) {
    struct Case {
        const char* name;
        fs::perms mode;
        bool otherOwner;
        bool ok;
        const char* says;
    };
    const Case cases[] = {
        {"private", fs::perms(0700), false, true, ""},
        {"readable", fs::perms(0755), false, true, ""},
        {"group-writable", fs::perms(0775), false, true, ""},
        {"shared", fs::perms(0777), false, false, "can be written by other users (mode 0777)"},
        {"sticky shared", fs::perms(01777), false, false, "can be written by other users (mode 1777)"},
        {"others may write", fs::perms(0702), false, false, "can be written by other users (mode 0702)"},
        {"another user's", fs::perms(0700), true, false, "belongs to another user (uid 4242)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = dataDir / c.name;
        fs::create_directory(dir);
        fs::permissions(dir, c.mode);
        if (c.otherOwner && ::chown(dir.c_str(), 4242, 4242) != 0) {
            std::printf("skipped \"%s\": only root can give a folder to another user\n", c.name);
            continue;
        }
        Touch(dir / "remote-config-cache.json", "planted");
        std::string error, note;
        EXPECT_EQ(PrepareDataFolder(dir.string(), "", &error, &note), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(Application::persistentDataPath(), dir.string());
        } else {
            EXPECT_NE(Application::persistentDataPath(), dir.string());
            EXPECT_NE(error.find(dir.string()), std::string::npos) << error;
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
        EXPECT_EQ(ReadAll(dir / "remote-config-cache.json"), "planted");  // refused, not touched
    }
    // A link to a refused folder is refused as well.
    fs::create_directory_symlink(dataDir / "shared", dataDir / "link");
    std::string error;
    EXPECT_FALSE(EnsureDataFolder(dataDir / "link", &error));
    EXPECT_NE(error.find("can be written by other users"), std::string::npos) << error;
}

// Without HOME and XDG_DATA_HOME the default folder is the account's home, never a folder
// every user shares.
TEST_F(DataFolderTest, TheDefaultRootNeverFallsBackToASharedFolder) {
    ScopedEnv env({"XDG_DATA_HOME", "HOME"});
    passwd* account = getpwuid(getuid());
    const fs::path accountRoot = account && account->pw_dir && account->pw_dir[0] == '/'
                                     ? fs::path(account->pw_dir) / ".local/share"
                                     : fs::path();
    struct Case {
        const char* xdg;   // nullptr: unset
        const char* home;
        fs::path root;
    };
    const Case cases[] = {
        {"/data/xdg", "/home/me", "/data/xdg"},
        {nullptr, "/home/me", "/home/me/.local/share"},
        {"", "/home/me", "/home/me/.local/share"},
        {"relative/xdg", "/home/me", "/home/me/.local/share"},  // a relative one is ignored
        {nullptr, nullptr, accountRoot},
        {"", "", accountRoot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        env.Set("XDG_DATA_HOME", c.xdg);
        env.Set("HOME", c.home);
        const fs::path root = DefaultDataRoot();
        EXPECT_EQ(root, c.root);
        EXPECT_NE(root, fs::path("/tmp"));
    }
}

TEST_F(DataFolderTest, AGivenFolderThatIsAFileIsRefusedAndNotTakenAsTheDataPath) {
    Touch(dataDir / "taken");
    std::string error, note;
    EXPECT_FALSE(PrepareDataFolder((dataDir / "taken").string(), "old", &error, &note));
    EXPECT_NE(error.find((dataDir / "taken").string()), std::string::npos);
    EXPECT_NE(Application::persistentDataPath(), (dataDir / "taken").string());
}

// Without an identity there is no folder name: the data home itself must not become one.
TEST_F(DataFolderTest, WithoutAnIdentityThereIsNoDefaultFolder) {
    ScopedEnv env({"XDG_DATA_HOME"});
    env.Set("XDG_DATA_HOME", dataDir.c_str());
    Application::Reset();
    std::string error, note;
    EXPECT_FALSE(PrepareDataFolder("", "com.old.game", &error, &note));
    EXPECT_NE(error.find("identity is not set"), std::string::npos) << error;
    EXPECT_THROW(Application::persistentDataPath(), std::logic_error);
    Application::SetPersistentDataPath(dataDir.string());
}

TEST_F(DataFolderTest, TheOldFolderMovesToTheNewNameOnceAndNeverOverAnExistingOne) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    std::string restore = saved ? saved : "";
    setenv("XDG_DATA_HOME", dataDir.c_str(), 1);
    Application::SetIdentity("com.new.game", "New Game", "1.0");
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
