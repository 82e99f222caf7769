// The settings screen of the game scene: the gear opens it, the back button closes it, the
// switches are stored and applied at once and again after a restart, and privacy choices
// are offered only where the player was asked.
#include <gtest/gtest.h>

#include "engine/audio/Audio.h"
#include "engine/core/Input.h"
#include "engine/core/Reset.h"
#include "engine/ui/RectTransform.h"
#include "framework/consent/ConsentManager.h"
#include "framework/vibration/VibrationManager.h"
#include "game/app/GameApp.h"
#include "game/screens/PauseMenu.h"
#include "game/screens/ResultDisplay.h"
#include "game/screens/SettingsScreen.h"
#include "tests/game/GameTestSupport.h"

namespace game {
namespace {

// Drives the settings panel of the loaded game scene with clicks and key presses, then compares
// its labels with the mixer's bus mutes and the vibration manager. SetUp() and Restart() both go
// through Launch(), which loads the scene and looks up the screen again. A choice that survives
// Restart() must therefore have come from the data folder. After a restart, reach objects through
// the refreshed screen pointer, since the earlier scene is gone.
class SettingsScreenTest : public testing::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Launch();
    }
    // A failed ASSERT leaves this helper but not the test that called it.
    void Launch() {
        ASSERT_TRUE(host->LoadScene(GameScene));
        host->RunFrames(2);
        screen = engine::GameObject::FindObjectOfType<SettingsScreen>();
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->panel, nullptr);
    }
    // A new start: the process state goes, the data folder stays.
    void Restart() {
        // The reset comes first because it drops the type registration and the resource override
        // too; both must be back before Launch() builds the scene.
        engine::ResetRegistry::ResetAll();
        RegisterGameTypes();
        engine::Resources::SetOverride("Settings/AdManager", R"({"isAvailable": false})");
        Launch();
    }
    void Back() {
        // One frame with the key down and one with it up, so that two calls in a row count as two
        // separate presses.
        engine::Input::SetKey(engine::KeyCode::Escape, true);
        host->RunFrame();
        engine::Input::SetKey(engine::KeyCode::Escape, false);
        host->RunFrame();
    }
    void Click(engine::Transform& under, const char* name) {
        engine::GameObject* b = FindDescendant(under, name);
        // The click goes to a place on the screen, not to the object, so a hidden button has to
        // fail here by name.
        ASSERT_TRUE(b && b->activeInHierarchy()) << name;
        host->Click(engine::testing::ScreenCentreOf(b));
    }
    void OpenFromTheGear() {
        // The gear is not part of the panel, so the search starts at the root above the screen.
        Click(*screen->transform().root(), "SettingsButton");
        ASSERT_TRUE(screen->isOpen());
    }
    SettingsScreen* screen = nullptr;
};

TEST_F(SettingsScreenTest, TheGearOpensItAndTheBackButtonClosesItBeforeThePause) {
    EXPECT_FALSE(screen->isOpen());
    OpenFromTheGear();
    EXPECT_EQ(screen->versionLabel->text, "Version " + engine::Application::version());
    auto* pause = engine::GameObject::FindObjectOfType<PauseMenu>();
    ASSERT_NE(pause, nullptr);
    Back();
    EXPECT_FALSE(screen->isOpen());
    EXPECT_FALSE(pause->isOpen()) << "the back button closed the screen only";
    Back();
    EXPECT_TRUE(pause->isOpen());
    // Leaves the pause menu opened by the press before, so that the gear can be used again.
    Back();
    OpenFromTheGear();
    Click(screen->panel->transform(), "CloseButton");
    EXPECT_FALSE(screen->isOpen());
}

TEST_F(SettingsScreenTest, TheSwitchesAreStoredAppliedAtOnceAndAfterARestart) {
    // The lambdas ask for the instance on each call, so they still read the right one after
    // Restart(). A muted bus means its switch is off.
    auto effects = [] { return engine::Audio::Instance().mixer().BusMuted(engine::AudioBus::Effects); };
    auto music = [] { return engine::Audio::Instance().mixer().BusMuted(engine::AudioBus::Music); };
    auto vibration = [] { return zk::VibrationManager::Instance().Enable(); };
    OpenFromTheGear();
    EXPECT_EQ(screen->soundLabel->text, "SOUND  ON");
    EXPECT_FALSE(effects());
    EXPECT_TRUE(vibration());
    Click(screen->panel->transform(), "SoundButton");
    Click(screen->panel->transform(), "VibrationButton");
    EXPECT_TRUE(effects()) << "at once";
    EXPECT_FALSE(music());
    EXPECT_FALSE(vibration());
    EXPECT_EQ(screen->soundLabel->text, "SOUND  OFF");
    EXPECT_EQ(screen->musicLabel->text, "MUSIC  ON");
    EXPECT_EQ(screen->vibrationLabel->text, "VIBRATION  OFF");

    Restart();
    EXPECT_TRUE(effects()) << "after a restart";
    EXPECT_FALSE(music());
    EXPECT_FALSE(vibration());
    OpenFromTheGear();
    EXPECT_EQ(screen->soundLabel->text, "SOUND  OFF");
    // Flips both stored values the other way round, sound on and music off, so the second restart
    // shows that either value of a switch is kept.
    Click(screen->panel->transform(), "SoundButton");
    Click(screen->panel->transform(), "MusicButton");
    EXPECT_FALSE(effects());
    EXPECT_TRUE(music());

    Restart();
    EXPECT_FALSE(effects());
    EXPECT_TRUE(music());
}

// --mute silences both buses; the switches must not bring a bus back.
TEST_F(SettingsScreenTest, AMutedRunStaysSilentWhateverTheSwitchesSay) {
    auto& audio = engine::Audio::Instance();
    audio.SetMuted(true);
    OpenFromTheGear();
    // Two clicks on each switch take it off and on again; the step back to on is where a bus could
    // be unmuted by mistake.
    for (const char* name : {"SoundButton", "MusicButton", "SoundButton", "MusicButton"}) {
        SCOPED_TRACE(name);
        Click(screen->panel->transform(), name);
        EXPECT_TRUE(audio.mixer().BusMuted(engine::AudioBus::Effects));
        EXPECT_TRUE(audio.mixer().BusMuted(engine::AudioBus::Music));
    }
    EXPECT_EQ(screen->soundLabel->text, "SOUND  ON") << "the switch itself still moves";
    // Both switches are on by now, so applying the stored values would open the buses if the run's
    // mute did not take precedence.
    screen->ApplyStored();
    EXPECT_TRUE(audio.mixer().BusMuted(engine::AudioBus::Effects));
    // The mute sits on the shared audio instance, so it is taken back before the test ends.
    audio.SetMuted(false);
}

TEST_F(SettingsScreenTest, PrivacyChoicesAreOfferedOnlyWhereThePlayerWasAsked) {
    OpenFromTheGear();
    EXPECT_FALSE(screen->privacyButton->activeSelf()) << "no consent flow ran here";
    // Asking must not start a flow: its waiting screen would cover this one and take the
    // back button.
    EXPECT_EQ(zk::ConsentManager::FindInstance(), nullptr);
    Back();
    EXPECT_FALSE(screen->isOpen());
}

}  // namespace
}  // namespace game
