// The framework's screens are shipped as its own content, under any game's: each of its
// templates builds from that content alone, naming no sprite, texture or font of a game.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/Template.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UITypes.h"
#include "framework/startup/FrameworkTypes.h"
#include "platform/ads/DesktopMaxSdk.h"
#include "tests/support/EngineTest.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

class FrameworkContentTest : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        original = engine::Resources::ContentRoots();
        // Replaces the whole list instead of adding to it, so a template that needs a game's file
        // cannot find it through another root.
        engine::Resources::SetContentRoots({fs::path(ZK_FRAMEWORK_CONTENT)});
        engine::RegisterRenderTypes();
        engine::RegisterUITypes();
        RegisterFrameworkTypes();
        platform::DesktopMaxSdk::Install(platform::DesktopMaxSdk::Mode::Fill);
    }
    // The content roots are put back after the base has torn down, so that tests run later in the
    // same process do not load from the framework's folder alone.
    void TearDown() override {
        EngineTest::TearDown();
        engine::Resources::SetContentRoots(original);
    }
    std::vector<fs::path> original;
};

TEST_F(FrameworkContentTest, EveryTemplateBuildsFromTheFrameworksContentAlone) {
    const fs::path dir = fs::path(ZK_FRAMEWORK_CONTENT) / "Resources/Templates";
    int templates = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        // Resource paths leave out the Resources folder and the extension:
        // Resources/Templates/A.json is loaded as "Templates/A".
        const std::string path = "Templates/" + entry.path().stem().string();
        SCOPED_TRACE(path);
        // Counted afresh for each template, so one that builds but logs an error fails under its
        // own name without failing the next.
        const size_t errorsBefore = engine::Log::Count(engine::LogLevel::Error);
        auto* t = engine::Resources::Load<engine::Template>(path);
        ASSERT_NE(t, nullptr);
        EXPECT_NE(engine::Instantiate(*t), nullptr);
        EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), errorsBefore);
        ++templates;
    }
    // Without this, a folder holding no templates would pass.
    EXPECT_GE(templates, 1);
}

}  // namespace
}  // namespace zk
