// Sessions of replays: several committed replays in one scene, each on its own level, moving
// on through the result panel, the test interstitial and the rating prompt by pressing them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/PlayerPrefs.h"
#include "framework/startup/RuntimeInitializer.h"
#include "framework/rating/RateManager.h"
#include "game/app/ReplaySession.h"
#include "platform/ads/DesktopMaxSdk.h"
#include "framework/consent/ConsentManager.h"
#include "platform/consent/ConsentPlugin.h"
#include "game/stage/StageManager.h"
#include "tests/game/GameTestSupport.h"

namespace game {
namespace {

using testing::ReplayDir;

class ReplaySessionTest : public testing::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Ads as shipped in a development build on the desktop: "next" shows the MAX
        // stand-in's test interstitial, closed by its own close button.
        engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
        engine::Application::SetDevelopmentBuild(true);
        platform::DesktopMaxSdk::Install(platform::DesktopMaxSdk::Mode::Fill);
        // Its loads answer at once: a session here takes less real time than the half
        // second the game's stand-in waits.
        auto max = std::make_shared<platform::DesktopMaxSdk>(platform::DesktopMaxSdk::Mode::Fill);
        auto script = max->GetScript();
        script.loadDelay = 0;
        max->SetScript(script);
        platform::AdsSdks::SetMax(max);
        std::ifstream shipped(engine::Resources::FileFor("Settings/AdManager"));
        engine::Resources::SetOverride("Settings/AdManager", std::string(std::istreambuf_iterator<char>(shipped), {}));
        platform::DeviceRegion::SetOverride("JP");  // consent is not asked: ads start
        zk::RuntimeInitializer::Register();
        folder = dataDir / "replays";
        std::filesystem::create_directories(folder);
    }
    // Copies a committed replay into the test's folder under another name.
    void Copy(const std::string& from, const std::string& to) {
        std::filesystem::copy_file(ReplayDir() / from, folder / to);
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; }

    struct Line {
        int level;
        std::string outcome, replay;
    };
    // Plays the folder's session to its end; the result lines, parsed.
    int Play(int repeat, std::vector<Line>& lines) {
        std::string error;
        auto list = LoadReplaySession(folder, &error);
        EXPECT_TRUE(list) << error;
        if (!list) return -1;
        return PlayReplaySession(*host, std::move(*list), repeat, 0, [&](const std::string& l) {
            // The wall clock stands still in tests; ads space themselves by it, and a
            // player spends a while on a stage.
            engine::Clock::Advance(std::chrono::seconds(20));
            raw.push_back(l);
            Line parsed{};
            char outcome[16] = {}, replay[512] = {};
            int steps = 0;
            EXPECT_EQ(std::sscanf(l.c_str(), "result level=%d outcome=%15s steps=%d replay=%511s", &parsed.level, outcome,
                                  &steps, replay),
                      4)
                << l;
            parsed.outcome = outcome;
            parsed.replay = std::filesystem::path(replay).filename().string();
            lines.push_back(parsed);
        });
    }
    std::filesystem::path folder;
    std::vector<std::string> raw;
};

TEST_F(ReplaySessionTest, EachReplayPlaysOnItsOwnLevelThroughPanelAdsAndPrompt) {
    // In name order: a failure on 3, another on 1 (Retry must jump back to 1), a clear of 2
    // (Retry jumps forward), a clear of 5 (Next jumps past 3; the rating prompt follows it).
    Copy("fail_blade.json", "fail_blade.json");
    Copy("fail_loose.json", "fail_loose.json");
    Copy("stage02.json", "stage02.json");
    Copy("stage05.json", "stage05.json");
    std::vector<Line> lines;
    ASSERT_EQ(Play(2, lines), SessionAllMatched);
    struct Want {
        int level;
        const char* outcome;
        const char* replay;
    };
    const Want want[] = {{3, "failed", "fail_blade.json"}, {1, "failed", "fail_loose.json"},
                         {2, "cleared", "stage02.json"},   {5, "cleared", "stage05.json"}};
    ASSERT_EQ(lines.size(), 8u);
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(raw[i]);
        const Want& w = want[i % 4];
        EXPECT_EQ(lines[i].level, w.level);
        EXPECT_EQ(lines[i].outcome, w.outcome);
        EXPECT_EQ(lines[i].replay, w.replay);
    }
    // Next after the clears went through the test interstitial (at most one in 10 s, so at
    // least once) and stored the level it built; the rating prompt came and was put off.
    EXPECT_TRUE(engine::Log::Contains("AnalyticsEvent:ad_interstitial_end")) << "no interstitial was closed";
    EXPECT_EQ(engine::PlayerPrefs::GetInt(StageManager::LevelKey), 5);  // the last level Next built
    EXPECT_EQ(zk::RateManager::Instance().CountToShow(), 1);
    EXPECT_EQ(zk::RateManager::Instance().Data().State, zk::RateState::Unrated);
    EXPECT_EQ(zk::RateManager::Instance().Dialog(), nullptr);
    EXPECT_TRUE(engine::Log::Contains("cross-promotion-ad for")) << "the promotion card never played";
}

// A first start of a release build where the player is asked: the game waits under the
// consent dialog, so the session answers it by its Accept button and plays the replay on the
// stage built again after it.
TEST_F(ReplaySessionTest, AConsentDialogOverTheFirstStageIsAnsweredThenTheReplayPlays) {
    engine::Application::SetDevelopmentBuild(false);
    platform::DeviceRegion::SetOverride("DE");
    Copy("stage01.json", "stage01.json");
    std::vector<Line> lines;
    ASSERT_EQ(Play(1, lines), SessionAllMatched);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].outcome, "cleared");
    zk::ConsentManager& consent = zk::ConsentManager::Instance();
    EXPECT_TRUE(consent.IsSensitiveRegionForQuarvelin()) << "the dialog was not asked for";
    EXPECT_TRUE(consent.IsDecided());
    EXPECT_EQ(consent.IsConsentedToQuarvelin(), zk::Ternary::True);
}

TEST_F(ReplaySessionTest, AnOutcomeOtherThanTheNameSaysOrNoneAtAllFailsTheSession) {
    struct Case {
        const char* name;
        const char* source;  // a committed replay, or empty for one that never touches the rope
        int code;
        const char* outcome;
    };
    const Case cases[] = {
        {"fail_clears.json", "stage01.json", SessionMismatched, "cleared"},
        {"stage_fails.json", "fail_loose.json", SessionMismatched, "failed"},
        {"idle.json", "", SessionUndecided, "undecided"},
        {"mine.json", "fail_loose.json", SessionAllMatched, "failed"},  // any decided outcome
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (*c.source) Copy(c.source, c.name);
        else Write(c.name, R"({"level": 1, "width": 540, "height": 960, "samples": [[270, 200, 0]]})");
        std::vector<Line> lines;
        EXPECT_EQ(Play(1, lines), c.code);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].outcome, c.outcome);
        EXPECT_EQ(lines[0].replay, c.name);
    }
}

TEST_F(ReplaySessionTest, AFolderListsItsReplaysInNameOrderAndRefusesWhatIsNotOne) {
    Copy("stage02.json", "b.json");
    Copy("stage01.json", "a.json");
    Write("README.md", "not a replay");
    std::string error;
    auto list = LoadReplaySession(folder, &error);
    ASSERT_TRUE(list) << error;
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(std::filesystem::path((*list)[0].file).filename(), "a.json");
    EXPECT_EQ((*list)[1].replay.level, 2);

    struct Bad {
        const char* name;
        const char* text;  // null: an empty folder
        const char* says;
    };
    const Bad bad[] = {
        {"", nullptr, "holds no replay"},
        {"broken.json", "{\"level\": 1, \"samples\": [", "broken.json"},
        {"nolevel.json", R"({"width": 540, "height": 960, "samples": []})", "names no level"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.says);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        if (b.text) Write(b.name, b.text);
        error.clear();
        EXPECT_FALSE(LoadReplaySession(folder, &error));
        EXPECT_NE(error.find(b.says), std::string::npos) << error;
    }
    EXPECT_FALSE(LoadReplaySession(folder / "missing.json", &error));
}

TEST(ReplaySessionNames, TheNameSaysWhatAReplayMustDo) {
    EXPECT_EQ(ExpectedOutcomeOf("content/replays/fail_blade.json"), ExpectedOutcome::Failed);
    EXPECT_EQ(ExpectedOutcomeOf("stage07.json"), ExpectedOutcome::Cleared);
    EXPECT_EQ(ExpectedOutcomeOf("/tmp/fail/mine.json"), ExpectedOutcome::Decided);
    EXPECT_TRUE(IsReplaySession(ReplayDir().string(), 0));
    EXPECT_TRUE(IsReplaySession((ReplayDir() / "stage01.json").string(), 2));
    EXPECT_FALSE(IsReplaySession((ReplayDir() / "stage01.json").string(), 0));
    EXPECT_FALSE(IsReplaySession("", 3));
}

}  // namespace
}  // namespace game
