// The authored stages as data: each stage file holds its puzzle and takes the rope rig and
// the floor from shared templates; a stage is added with one file and one line in the
// scene; the lawn grows the same from the same seed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <vector>
#include <cmath>

#include "engine/content/Resources.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Graphic.h"
#include "game/stage/Lawn.h"
#include "game/stage/StageManager.h"
#include "game/stage/StageRun.h"
#include "tests/game/GameTestSupport.h"

namespace game {
namespace {

namespace fs = std::filesystem;

fs::path SourceContent() { return engine::Resources::ContentRoot(); }

std::vector<fs::path> StageFiles() {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(SourceContent() / "Resources" / "Stages"))
        if (e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

class StageFileTest : public testing::GameTest {};

TEST_F(StageFileTest, EachStageIsItsPuzzleOnTheSharedRigAndFloor) {
    auto files = StageFiles();
    ASSERT_GE(files.size(), 12u);
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.filename().string());
        auto text = engine::ReadFile(f);
        ASSERT_TRUE(text);
        EXPECT_LT(std::count(text->begin(), text->end(), '\n'), 200);
        EXPECT_NE(text->find("\"Templates/RopeRig\""), std::string::npos);
        EXPECT_NE(text->find("\"Templates/Floor\""), std::string::npos);
        // Built, it has what every stage needs, and the content reader has nothing to say.
        engine::Log::ClearCapture();
        std::string path = "Stages/" + f.stem().string();
        auto* t = engine::Resources::Load<engine::Template>(path);
        ASSERT_NE(t, nullptr);
        engine::GameObject* root = engine::Instantiate(*t);
        ASSERT_NE(root, nullptr);
        EXPECT_NE(root->GetComponent<StageRun>(), nullptr);
        EXPECT_EQ(ReportMissingStageObjects(path, *root), 0);
        EXPECT_FALSE(engine::Log::Contains(engine::LogLevel::Error, ""));
        engine::DestroyImmediate(root);
    }
}

// Adding a stage as content/README.md says: one new stage file and one line in the scene.
class NewStageTest : public testing::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        original = SourceContent();
        content = dataDir / "content";
        fs::create_directories(content);
        fs::copy(original / "Resources", content / "Resources", fs::copy_options::recursive);
        auto stage = engine::ReadFile(content / "Resources/Stages/Stage02.json");
        ASSERT_TRUE(stage);
        std::string text = std::regex_replace(*stage, std::regex("\"Stage02\""), "\"Stage13\"");
        ASSERT_TRUE(engine::WriteFileAtomic(content / "Resources/Stages/Stage13.json", text));
        fs::path scene = content / "Resources/Scenes/Game.json";
        auto sceneText = engine::ReadFile(scene);
        ASSERT_TRUE(sceneText);
        std::string edited = std::regex_replace(*sceneText, std::regex("(\\n\\s*)\"Stages/Stage12\""),
                                                "$1\"Stages/Stage12\",$1\"Stages/Stage13\"");
        ASSERT_NE(edited, *sceneText);
        ASSERT_TRUE(engine::WriteFileAtomic(scene, edited));
        // The copy stands in for the game's content; the framework's still lies under it.
        roots = engine::Resources::ContentRoots();
        std::vector<fs::path> overContent = roots;
        overContent.front() = content;
        engine::Resources::UnloadAll();
        engine::Resources::SetContentRoots(overContent);
    }
    void TearDown() override {
        engine::Resources::UnloadAll();
        engine::Resources::SetContentRoots(roots);
        GameTest::TearDown();
    }
    StageManager* Play(int level) {
        StageManager::SetLaunchLevel(level);
        EXPECT_TRUE(host->LoadScene(GameScene));
        Steps(1);
        return engine::GameObject::FindObjectOfType<StageManager>();
    }
    fs::path original, content;
    std::vector<fs::path> roots;  // as they were before the test
};

TEST_F(NewStageTest, LevelThirteenPlaysTheNewStageThenTheRepeatStartsAtStageTwo) {
    StageManager* m = Play(13);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->listStage.size(), 13u);
    ASSERT_NE(m->stageObject(), nullptr);
    EXPECT_EQ(m->stageObject()->name(), "Stage13");
    EXPECT_EQ(m->levelLabel->text, "LEVEL 13");
    m->NextStage();
    EXPECT_EQ(m->stageObject()->name(), "Stage02");
    EXPECT_EQ(m->levelLabel->text, "LEVEL 14");
    EXPECT_FALSE(engine::Log::Contains(engine::LogLevel::Error, ""));
}

class LawnTest : public testing::GameTest {
protected:
    // The positions and scales a lawn grows, in order.
    std::vector<engine::Vec3> Grow(const std::string& stageName, uint32_t seed) {
        engine::GameObject* stage = engine::GameObject::Create(stageName);
        engine::GameObject* g = engine::GameObject::Create("Lawn", &stage->transform());
        auto* lawn = g->AddComponent<Lawn>();
        lawn->seed = seed;
        lawn->Grow();
        lawn->Grow();  // once only
        std::vector<engine::Vec3> out;
        for (engine::Transform* c : g->transform().children()) {
            out.push_back(c->localPosition());
            out.push_back(c->localScale());
            EXPECT_NE(c->gameObject().GetComponent<engine::MeshRenderer>(), nullptr);
            EXPECT_EQ(c->gameObject().GetComponent<engine::Collider>(), nullptr);
        }
        engine::DestroyImmediate(stage);
        return out;
    }
};

TEST_F(LawnTest, TheSameSeedGrowsTheSameLawnAndAnotherSeedAnother) {
    auto a = Grow("Stage01", 7), b = Grow("Stage02", 7), c = Grow("Stage01", 8);
    EXPECT_EQ(a.size(), 2u * (16 + 10));
    EXPECT_EQ(a, b);  // an explicit seed ignores the stage
    EXPECT_NE(a, c);
    // Without a seed the stage's name picks it: stable per stage, different between stages.
    EXPECT_EQ(Grow("Stage05", 0), Grow("Stage05", 0));
    EXPECT_NE(Grow("Stage05", 0), Grow("Stage06", 0));
    EXPECT_EQ(Grow("Stage05", 0), Grow("Other", Lawn::SeedFor("Stage05")));
}

TEST_F(LawnTest, BushesLineBothEdgesAndEverythingStaysOnTheBoard) {
    auto v = Grow("Stage03", 0);
    int left = 0, right = 0;
    for (size_t i = 0; i < v.size(); i += 2) {
        const engine::Vec3 p = v[i], s = v[i + 1];
        EXPECT_LE(std::fabs(p.x) + s.x / 2, 4.0f);  // the board is 8 wide
        EXPECT_GE(p.z, -5.6f - 0.2f);
        EXPECT_LE(p.z, 7.2f + 0.2f);
        if (i / 2 < 16) (p.x < 0 ? left : right)++;
    }
    EXPECT_EQ(left, 8);
    EXPECT_EQ(right, 8);
}

}  // namespace
}  // namespace game
