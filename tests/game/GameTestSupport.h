#pragma once
// Small hand-built scenes for the game's component tests.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/content/Template.h"
#include "engine/core/Json.h"
#include "engine/scene/World.h"
#include "game/app/GameApp.h"
#include "tests/support/EngineTest.h"

namespace game::testing {

// The committed replays, content/replays/.
inline std::filesystem::path ReplayDir() { return ZK_REPLAY_DIR; }

class GameTest : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterGameTypes();
        // Stage-flow cases move on at "next" at once: ads are off here (the ad flow has its
        // own tests, tests/game/screens/NextWithAdTest.cpp).
        engine::Resources::SetOverride("Settings/AdManager", R"({"isAvailable": false})");
    }
    // Registers a template built from JSON text under a resource path.
    engine::Template* AddTemplate(const std::string& path, const std::string& json) {
        auto t = std::make_unique<engine::Template>();
        auto parsed = engine::ParseJson(json);
        EXPECT_TRUE(parsed.has_value()) << json;
        t->root = parsed ? *parsed : engine::Json::object();
        t->file = path;
        return engine::Resources::Add<engine::Template>(path, std::move(t));
    }
    engine::GameObject* Build(const std::string& json) {
        auto parsed = engine::ParseJson(json);
        EXPECT_TRUE(parsed.has_value()) << json;
        return engine::BuildObjectTree(parsed ? *parsed : engine::Json::object(), "test", nullptr);
    }
    // One physics step per frame.
    void Steps(int n) {
        host->SetFrameDelta(engine::Time::FixedDeltaTime);
        host->RunFrames(n);
    }
};

}  // namespace game::testing
