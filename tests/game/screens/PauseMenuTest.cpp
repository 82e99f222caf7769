// The pause panel of the game scene: the back button opens it and stops game time, Resume
// and the back button close it, Quit ends the game.
#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"
#include "framework/skins/SkinSelector.h"
#include "game/app/GameApp.h"
#include "game/screens/PauseMenu.h"
#include "game/screens/ResultDisplay.h"
#include "tests/game/GameTestSupport.h"

namespace game {
namespace {

class PauseMenuTest : public testing::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(host->LoadScene(GameScene));
        host->RunFrames(2);
        menu = engine::GameObject::FindObjectOfType<PauseMenu>();
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(menu->panel, nullptr);
    }
    void Back() {
        engine::Input::SetKey(engine::KeyCode::Escape, true);
        host->RunFrame();
        engine::Input::SetKey(engine::KeyCode::Escape, false);
        host->RunFrame();
    }
    void Press(const char* button) {
        engine::GameObject* b = FindDescendant(menu->panel->transform(), button);
        ASSERT_TRUE(b && b->activeInHierarchy()) << button;
        host->Click(engine::testing::ScreenCentreOf(b));
    }
    long long Steps() const { return engine::Time::fixedStepCount(); }

    PauseMenu* menu = nullptr;
};

TEST_F(PauseMenuTest, BackOpensItAndStopsTimeUntilResume) {
    EXPECT_FALSE(menu->panel->activeSelf());
    Back();
    EXPECT_TRUE(menu->isOpen());
    EXPECT_TRUE(menu->panel->activeInHierarchy());
    long long at = Steps();
    host->RunFrames(30);
    EXPECT_EQ(Steps(), at);  // nothing moves while paused
    Press("ResumeButton");
    EXPECT_FALSE(menu->isOpen());
    EXPECT_FALSE(menu->panel->activeSelf());
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
    host->RunFrames(30);
    EXPECT_GT(Steps(), at);
    // The back button closes it as well.
    Back();
    EXPECT_TRUE(menu->isOpen());
    Back();
    EXPECT_FALSE(menu->isOpen());
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
    EXPECT_FALSE(engine::Application::quitRequested());
}

TEST_F(PauseMenuTest, QuitEndsTheGame) {
    Back();
    Press("QuitButton");
    EXPECT_TRUE(engine::Application::quitRequested());
    EXPECT_FALSE(menu->panel->activeSelf());
}

// The back button closes what lies on top of the game before it pauses: the skin screen's
// dialog, then the screen, and only then the pause panel opens.
TEST_F(PauseMenuTest, BackClosesTheTopmostScreenBeforeItPauses) {
    engine::GameObject* skins = FindDescendant(*menu->transform().root(), "SkinsButton");
    ASSERT_NE(skins, nullptr);
    host->Click(engine::testing::ScreenCentreOf(skins));
    host->RunFrame();
    zk::SkinSelector* selector = zk::SkinSelector::Instance();
    ASSERT_NE(selector, nullptr);
    ASSERT_TRUE(selector->gameObject().activeInHierarchy());
    ASSERT_NE(selector->dialog, nullptr);
    selector->dialog->Show(nullptr);
    Back();
    EXPECT_FALSE(selector->dialog->gameObject().activeSelf()) << "the dialog first";
    EXPECT_TRUE(selector->gameObject().activeInHierarchy());
    EXPECT_FALSE(menu->isOpen());
    Back();
    EXPECT_FALSE(selector->gameObject().activeInHierarchy()) << "then the screen";
    EXPECT_FALSE(menu->isOpen());
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
    Back();
    EXPECT_TRUE(menu->isOpen()) << "then the pause panel";
    Back();
    EXPECT_FALSE(menu->isOpen());
}

}  // namespace
}  // namespace game
