#pragma once
// The settings screen (the gear beside SKINS): sound, music and vibration switches, the app
// version and, in privacy-sensitive regions, "Privacy choices", which asks the consent
// question again. The switches are kept in the encrypted preferences and applied at once;
// the scene applies the stored ones when it starts, so they hold after a restart. The back
// button closes the screen. Buttons name "Open", "Close", "ToggleSound", "ToggleMusic",
// "ToggleVibration" and "PrivacyChoices" in their authored "onClick" lists.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Graphic.h"

namespace game {

class SettingsScreen : public engine::Component {
public:
    static constexpr const char* SoundKey = "SoundOn";
    static constexpr const char* MusicKey = "MusicOn";

    static void Reflect(engine::TypeTable<SettingsScreen>& t) {
        t.Field("panel", &SettingsScreen::panel);
        t.Field("soundLabel", &SettingsScreen::soundLabel);
        t.Field("musicLabel", &SettingsScreen::musicLabel);
        t.Field("vibrationLabel", &SettingsScreen::vibrationLabel);
        t.Field("versionLabel", &SettingsScreen::versionLabel);
        t.Field("privacyButton", &SettingsScreen::privacyButton);
    }
    static void RegisterButtonMethods();
    unsigned UsedCallbacks() const override { return 0; }

    static bool SoundOn();
    static bool MusicOn();
    // Sets the buses as the player switched them (a muted run stays muted).
    static void ApplyStored();

    void Awake() override;
    void OnDisable() override;

    void Open();
    void Close();
    bool isOpen() const { return panel && panel->activeSelf(); }
    void ToggleSound();
    void ToggleMusic();
    void ToggleVibration();
    void PrivacyChoices();
    // The switches' labels, the version and whether privacy choices are offered.
    void Refresh();

    engine::GameObject* panel = nullptr;
    engine::Text* soundLabel = nullptr;
    engine::Text* musicLabel = nullptr;
    engine::Text* vibrationLabel = nullptr;
    engine::Text* versionLabel = nullptr;
    engine::GameObject* privacyButton = nullptr;
};

}  // namespace game
