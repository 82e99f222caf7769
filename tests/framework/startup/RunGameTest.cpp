// What the entry point refuses before it touches anything: an incomplete description of the
// game, or content that is not there.
#include "framework/startup/RunGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/EngineTest.h"
#include "tests/support/ScopedEnv.h"

namespace zk::testing {
namespace {

class RunGameTest : public engine::testing::EngineTest {
protected:
    // Fills in everything RunGame asks for, so that each test can spoil one thing. The scene is
    // only a name, since the runs here are expected to end before it is loaded.
    static GameInfo Complete(const std::filesystem::path& content) {
        GameInfo g;
        g.identifier = "com.example.runtest";
        g.productName = "Run Test";
        g.version = "1.0";
        g.contentRoot = content;
        g.frameworkContentRoot = content;
        g.firstScene = "Scenes/None";
        return g;
    }
    // Calls RunGame as a command line would and returns its exit status. It takes args by value
    // because the program name is inserted and argv needs writable characters.
    int Run(const GameInfo& g, std::vector<std::string> args = {}) {
        args.insert(args.begin(), "run-test");
        // Filled only after the insertion, which may move the strings. The pointers stay good
        // during the call because args is not changed again.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        ::testing::internal::CaptureStderr();
        int status = RunGame(static_cast<int>(argv.size()), argv.data(), g);
        stderrText = ::testing::internal::GetCapturedStderr();
        return status;
    }
    // Holds the output of the latest Run only.
    std::string stderrText;
};

TEST_F(RunGameTest, AnIncompleteDescriptionIsRefusedWithWhatIsMissing) {
    struct Case {
        const char* what;
        void (*unset)(GameInfo&);
        const char* message;
    };
    const Case cases[] = {
        {"identifier", [](GameInfo& g) { g.identifier.clear(); }, "identity is not set"},
        {"product name", [](GameInfo& g) { g.productName.clear(); }, "identity is not set"},
        {"version", [](GameInfo& g) { g.version.clear(); }, "identity is not set"},
        {"first scene", [](GameInfo& g) { g.firstScene.clear(); }, "first scene is not set"},
    };
    // Starts from a complete description each time, so exactly one field is missing per case.
    for (const Case& c : cases) {
        GameInfo g = Complete(dataDir);
        c.unset(g);
        // Status 2 means a bad description or bad options, while the tests below get 1 for content
        // that cannot be found.
        EXPECT_EQ(Run(g), 2) << c.what;
        EXPECT_NE(stderrText.find(c.message), std::string::npos) << c.what << ": " << stderrText;
        // Searching backwards from position 0 can match only at the very start, so the message
        // must begin with the program name.
        EXPECT_EQ(stderrText.rfind("run-test: ", 0), 0u) << stderrText;
    }
}

TEST_F(RunGameTest, ContentThatIsNotThereEndsTheRunNamingTheFolder) {
    // The variable would stand in for the game's content folder.
    engine::testing::ScopedEnv env({"ZK_CONTENT_DIR"});
    env.Unset("ZK_CONTENT_DIR");
    GameInfo g = Complete(dataDir / "no-content");
    EXPECT_EQ(Run(g, {"--headless", "--data-dir", (dataDir / "data").string()}), 1);
    EXPECT_NE(stderrText.find((dataDir / "no-content").string()), std::string::npos) << stderrText;

    // Both roots are empty here, and it is the game's content that is reported.
    GameInfo unset = Complete({});
    EXPECT_EQ(Run(unset, {"--headless"}), 1);
    EXPECT_NE(stderrText.find("content is not set"), std::string::npos) << stderrText;

    // The game's content is there, the framework's is not.
    std::filesystem::create_directories(dataDir / "game" / "Resources");
    // The Resources folder just created is enough for the game's content to count as present,
    // which lets the run reach the check of the framework's.
    GameInfo noFramework = Complete(dataDir / "game");
    noFramework.frameworkContentRoot = dataDir / "no-framework";
    EXPECT_EQ(Run(noFramework, {"--headless"}), 1);
    EXPECT_NE(stderrText.find("framework's content was not found"), std::string::npos) << stderrText;
    EXPECT_NE(stderrText.find((dataDir / "no-framework").string()), std::string::npos) << stderrText;
}

TEST_F(RunGameTest, BadStandardOptionsAreRefusedBeforeAnythingStarts) {
    // In each case the first argument is the option at fault, and the message must name it. Status
    // 2 rather than 1 shows that options are judged before content is looked for.
    for (std::vector<std::string> args : {std::vector<std::string>{"--size", "10x10"}, {"--frames", "-1"},
                                          {"--ads", "always"}, {"--region", "Germany"}, {"--bogus"}}) {
        EXPECT_EQ(Run(Complete(dataDir), args), 2) << args[0];
        EXPECT_NE(stderrText.find(args[0]), std::string::npos) << stderrText;
    }
}

}  // namespace
}  // namespace zk::testing
