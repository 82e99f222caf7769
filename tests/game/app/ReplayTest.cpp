// Replay files: what parses, what is refused with a reason, the round trip, and playback
// scaled to another screen width.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Screen.h"
#include "game/app/GameApp.h"
#include "game/rope/PointerFeed.h"
#include "engine/core/Files.h"
#include "engine/core/PlayerPrefs.h"
#include "game/app/Replay.h"
#include "game/stage/StageManager.h"
#include "game/stage/StageRun.h"
#include "tests/game/GameTestSupport.h"

namespace game {
namespace {

// Replays are checked here from both ends: as text going through ParseReplay and SerializeReplay,
// and as samples fed to or captured from a running game. ReplayPlayer puts samples into
// PointerFeed one per step, while ReplayRecorder turns the pointer input of a played stage back
// into a file. The option tests cover how a level reaches the StageManager from the command line
// or from a replay. The recorder tests depend on order: the file is read back only after the
// recorder is destroyed, because destruction may write it.
TEST(ReplayParse, RoundTrip) {
    Replay r;
    r.level = 7;
    r.width = 540;
    r.height = 960;
    r.samples = {{{1.5f, 2.25f}, true}, {{300, 400}, false}};
    std::string error;
    auto back = ParseReplay(SerializeReplay(r), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->level, 7);
    EXPECT_EQ(back->width, 540);
    EXPECT_EQ(back->height, 960);
    EXPECT_EQ(back->samples, r.samples);
}

// Each text is paired with a fragment its error must contain, so wording around the fragment can
// change freely. Sample indexes count from 0: in the two-sample case the first is accepted, with
// the number 1 as its held flag, and the "a" in the second gives "sample 1". A coordinate of 1e30
// is refused although a float can hold it.
TEST(ReplayParse, RefusesBadFilesWithAReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"{", "not JSON"},
        {"[]", "not a JSON object"},
        {R"({"level": 0, "width": 540, "height": 960, "samples": []})", "level 0 does not exist"},
        {R"({"level": -2, "width": 540, "height": 960, "samples": []})", "level -2 does not exist"},
        {R"({"level": "one", "width": 540, "height": 960, "samples": []})", "\"level\" is not an integer"},
        {R"({"level": 1, "width": 0, "height": 960, "samples": []})", "positive pixel sizes"},
        {R"({"level": 1, "width": 540, "height": 960})", "\"samples\" must be an array"},
        {R"({"level": 1, "width": 540, "height": 960, "samples": [[1, 2]]})", "sample 0 is not [x, y, held]"},
        {R"({"level": 1, "width": 540, "height": 960, "samples": [[1, 2, 1], [1, "a", 0]]})", "sample 1"},
        {R"({"level": 1, "width": 540, "height": 960, "samples": [[1e30, 2, 1]]})", "sample 0"},
    };
    for (auto [text, why] : cases) {
        // A fresh string for each case keeps the reason of an earlier refusal from satisfying the
        // check for this one.
        std::string error;
        EXPECT_FALSE(ParseReplay(text, &error)) << text;
        EXPECT_NE(error.find(why), std::string::npos) << text << " -> " << error;
    }
}

// A missing level reads as 0, yet a written "level": 0 is refused as a level that does not exist.
// The serializer therefore has to leave the level out when it is 0, or a recording without one
// could not be loaded again.
TEST(ReplayParse, LevelIsOptional) {
    std::string error;
    auto r = ParseReplay(R"({"width": 540, "height": 960, "samples": [[1, 2, true]]})", &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->level, 0);
    EXPECT_TRUE(r->samples[0].held);
    // A recording without a level saves in a form that loads again.
    auto again = ParseReplay(SerializeReplay(*r), &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->level, 0);
    EXPECT_EQ(again->samples.size(), 1u);
}

TEST(GameOptions, ParsesTheGameOptionsAndLeavesTheRest) {
    std::vector<std::string> args = {"--headless", "--level", "4", "--replay", "a.json", "--size", "540x960"};
    GameOptions o;
    std::string error;
    ASSERT_TRUE(ParseGameOptions(args, o, &error)) << error;
    EXPECT_EQ(o.level, 4);
    EXPECT_EQ(o.replayFile, "a.json");
    // Recognised options are removed from the caller's vector together with their values; the rest
    // stay in their order for whoever parses next.
    EXPECT_EQ(args, (std::vector<std::string>{"--headless", "--size", "540x960"}));
    // Covers a level below 1, text that is no number, a number with trailing characters ("3x" must
    // not pass as 3), and options whose value is missing.
    const std::vector<std::string> bad[] = {{"--level", "0"}, {"--level", "x"}, {"--level", "3x"}, {"--level"}, {"--record"}};
    // Copied on purpose: the parser edits the vector it is given, and these are const.
    for (auto b : bad) {
        GameOptions o2;
        EXPECT_FALSE(ParseGameOptions(b, o2, &error)) << b[0];
        EXPECT_FALSE(error.empty());
    }
}

class ReplayPlayerTest : public testing::GameTest {};

TEST_F(ReplayPlayerTest, FeedsOneSamplePerStepScaledToTheScreenWidthThenReleases) {
    // Twice the replay's width of 540, so positions double: (10, 20) is fed as (20, 40) and (30,
    // 40) as (60, 80).
    engine::Screen::SetSize(1080, 1920);
    Replay r;
    r.width = 540;
    r.height = 960;
    r.samples = {{{10, 20}, true}, {{30, 40}, true}};
    auto* player = engine::GameObject::Create("Replay")->AddComponent<ReplayPlayer>();
    player->SetReplay(r);
    Steps(1);
    EXPECT_EQ(PointerFeed::Current(), (PointerSample{{20, 40}, true}));
    Steps(1);
    EXPECT_EQ(PointerFeed::Current(), (PointerSample{{60, 80}, true}));
    // The player counts as finished once the last sample is fed, one step before the pointer is
    // released; that releasing step is counted too, giving 3 steps for 2 samples.
    EXPECT_TRUE(player->finished());
    Steps(1);
    EXPECT_FALSE(PointerFeed::Current().held);
    EXPECT_EQ(player->steps(), 3);
    engine::DestroyImmediate(&player->gameObject());
    EXPECT_FALSE(PointerFeed::HasOverride());
}

// The initialiser order is level, state, steps, with state 0 undecided, 1 cleared and 2 failed.
TEST_F(ReplayPlayerTest, ResultLineFormat) {
    EXPECT_EQ(ResultLine({3, 1, 412}), "result level=3 outcome=cleared steps=412");
    EXPECT_EQ(ResultLine({12, 2, 90}), "result level=12 outcome=failed steps=90");
    EXPECT_EQ(ResultLine({1, 0, 5}), "result level=1 outcome=undecided steps=5");
}

}  // namespace
}  // namespace game

namespace game {
namespace {

class ReplayRecorderTest : public testing::GameTest {
protected:
    // Level 1 has no targets and clears in its first frame; level 2 holds a target that is
    // never tied, so it stays undecided.
    ReplayRecorder* Make() {
        AddTemplate("RecStages/Empty", R"({"name": "Empty", "components": [{"type": "StageRun"}],
            "children": [{"name": "Rope Solver", "children": [{"name": "Start"}, {"name": "End"}]}]})");
        AddTemplate("RecStages/Open", R"({"name": "Open", "components": [{"type": "StageRun"}],
            "children": [{"name": "Rope Solver", "children": [{"name": "Start"}, {"name": "End"}]},
                         {"name": "Enemy", "components": [{"type": "TargetScaler"}]}]})");
        auto scene = engine::ParseJson(R"({"objects": [{"name": "StageManager", "components": [{"type": "StageManager",
            "stages": ["RecStages/Empty", "RecStages/Open"]}]}]})");
        EXPECT_TRUE(scene);
        EXPECT_EQ(engine::BuildScene(*scene, "recorder scene"), 0);
        file = dataDir / "rec.json";
        // Added after the scene is built, so a StageManager already exists when the recorder
        // arrives.
        auto* rec = engine::GameObject::Create("Recorder")->AddComponent<ReplayRecorder>();
        rec->SetFile(file);
        return rec;
    }
    std::filesystem::path file;
};

// Three steps must give three samples. The press fed before step 1 shows up in sample 1, and the
// move fed before step 2 in sample 2.
TEST_F(ReplayRecorderTest, RecordsTheLatestAttemptWithTheScreenSizeAndSavesOnTheOutcome) {
    auto* rec = Make();
    host->PointerDown({100, 200});
    Steps(1);
    host->PointerMove({110, 230});
    Steps(2);
    ASSERT_TRUE(std::filesystem::exists(file));  // written when the stage was decided
    engine::DestroyImmediate(&rec->gameObject());  // and again, complete, when it goes
    std::string error;
    auto r = LoadReplayFile(file, &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->level, 1);
    EXPECT_EQ(r->width, 540);
    EXPECT_EQ(r->height, 960);
    ASSERT_EQ(r->samples.size(), 3u);
    // Input reaches the game one frame after it is fed, as the loop's input update runs
    // after the frame's physics steps.
    EXPECT_FALSE(r->samples[0].held);
    EXPECT_EQ(r->samples[1], (PointerSample{{100, 200}, true}));
    EXPECT_EQ(r->samples[2], (PointerSample{{110, 230}, true}));
}

// Level 2 runs for five steps without an outcome, so destroying the recorder must leave level 1
// with its three samples in the file.
TEST_F(ReplayRecorderTest, QuittingDuringAnUndecidedAttemptKeepsTheDecidedOne) {
    auto* rec = Make();
    host->PointerDown({100, 200});
    Steps(3);  // level 1 cleared and written
    auto* manager = engine::GameObject::FindObjectOfType<StageManager>();
    manager->NextStage();
    Steps(5);
    ASSERT_EQ(manager->run()->outcome(), StageOutcome::Undecided);
    engine::DestroyImmediate(&rec->gameObject());
    std::string error;
    auto r = LoadReplayFile(file, &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->level, 1);
    EXPECT_EQ(r->samples.size(), 3u);
}

TEST_F(ReplayRecorderTest, AnUndecidedAttemptIsWrittenWhileNoneWasDecided) {
    // Stored before Make builds the scene, so that play begins at level 2, whose target keeps it
    // undecided.
    engine::PlayerPrefs::SetInt("Level", 2);
    auto* rec = Make();
    Steps(4);
    engine::DestroyImmediate(&rec->gameObject());
    std::string error;
    auto r = LoadReplayFile(file, &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->level, 2);
    EXPECT_EQ(r->samples.size(), 4u);
}

class ReplayLevelTest : public testing::GameTest {};

TEST_F(ReplayLevelTest, AReplayPlaysItsOwnLevelUnlessOneIsGiven) {
    std::filesystem::path file = dataDir / "seven.json";
    Replay r;
    r.level = 7;
    r.width = 540;
    r.height = 960;
    ASSERT_TRUE(engine::WriteFileAtomic(file, SerializeReplay(r)));
    struct Case {
        int given, played;
    };
    // A given level of 0 means none was asked for, so the replay's 7 applies; a given 3 wins over
    // it.
    for (Case c : {Case{0, 7}, Case{3, 3}}) {
        GameOptions o;
        o.replayFile = file.string();
        o.level = c.given;
        ApplyGameOptions(o);
        EXPECT_EQ(StageManager::LaunchLevel(), c.played) << c.given;
    }
    // A replay without a level leaves the stored level in charge.
    r.level = 0;
    ASSERT_TRUE(engine::WriteFileAtomic(file, SerializeReplay(r)));
    GameOptions o;
    o.replayFile = file.string();
    ApplyGameOptions(o);
    // The loop left the launch level at 3, so 0 here also shows that applying options replaces an
    // earlier choice.
    EXPECT_EQ(StageManager::LaunchLevel(), 0);
}

}  // namespace
}  // namespace game
