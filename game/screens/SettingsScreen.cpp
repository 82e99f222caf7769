/*
 * Drives the settings panel: each switch flips a value, applies it and rewrites the labels. Sound
 * and music are read from the encrypted preferences whenever they are needed, with no copy in the
 * component, while vibration is kept by the vibration manager. Open and Close keep the panel and
 * its entry on the back-button stack in step.
 */
#include "game/screens/SettingsScreen.h"

#include "engine/audio/Audio.h"
#include "engine/core/Application.h"
#include "engine/ui/PersistentCall.h"
#include "framework/consent/ConsentManager.h"
#include "framework/storage/IOUtility.h"
#include "framework/core/BackButtonStack.h"
#include "framework/vibration/VibrationManager.h"

namespace game {

using Prefs = zk::IOUtility::EncryptedPrefs;

namespace {
const char* OnOff(bool on) { return on ? "ON" : "OFF"; }

// A run started muted (--mute) stays silent whatever the switches say.
void ApplyBus(engine::AudioBus bus, bool on) {
    auto& audio = engine::Audio::Instance();
    audio.mixer().SetBusMuted(bus, !on || audio.Muted());
}
}  // namespace

// The authored lists refer to the strings, not to the C++ names, so a method may be renamed as
// long as its string stays.
void SettingsScreen::RegisterButtonMethods() {
    engine::MethodRegistry::Register<SettingsScreen>("Open", [](SettingsScreen& s) { s.Open(); });
    engine::MethodRegistry::Register<SettingsScreen>("Close", [](SettingsScreen& s) { s.Close(); });
    engine::MethodRegistry::Register<SettingsScreen>("ToggleSound", [](SettingsScreen& s) { s.ToggleSound(); });
    engine::MethodRegistry::Register<SettingsScreen>("ToggleMusic", [](SettingsScreen& s) { s.ToggleMusic(); });
    engine::MethodRegistry::Register<SettingsScreen>("ToggleVibration", [](SettingsScreen& s) { s.ToggleVibration(); });
    engine::MethodRegistry::Register<SettingsScreen>("PrivacyChoices", [](SettingsScreen& s) { s.PrivacyChoices(); });
}

// Both switches count as on until the player has saved a choice.
bool SettingsScreen::SoundOn() { return Prefs::LoadEncryptedBool(SoundKey, true); }
bool SettingsScreen::MusicOn() { return Prefs::LoadEncryptedBool(MusicKey, true); }

void SettingsScreen::ApplyStored() {
    ApplyBus(engine::AudioBus::Effects, SoundOn());
    ApplyBus(engine::AudioBus::Music, MusicOn());
}

void SettingsScreen::Awake() {
    ApplyStored();
    // Hidden directly rather than through Close, as nothing has been pushed on the back-button
    // stack yet.
    if (panel) panel->SetActive(false);
}

// The stack's entry holds a callback to this component, so it must go when the component is
// disabled; otherwise the back button could still call Close on it.
void SettingsScreen::OnDisable() { zk::BackButtonStack::RemoveIfAny(this); }

void SettingsScreen::Open() {
    // Without a panel nothing is pushed, so a screen that cannot be seen does not take the back
    // button.
    if (!panel) return;
    panel->SetActive(true);
    zk::BackButtonStack::Instance().Push(this, [this] { Close(); });
    Refresh();
}

void SettingsScreen::Close() {
    zk::BackButtonStack::Instance().Remove(this);
    if (panel) panel->SetActive(false);
}

void SettingsScreen::ToggleSound() {
    const bool on = !SoundOn();
    // Saved before Refresh, which reads the stored value back for the label. With the other order
    // the label would show the old state.
    Prefs::SaveEncryptedBool(SoundKey, on);
    ApplyBus(engine::AudioBus::Effects, on);
    Refresh();
}

void SettingsScreen::ToggleMusic() {
    const bool on = !MusicOn();
    Prefs::SaveEncryptedBool(MusicKey, on);
    ApplyBus(engine::AudioBus::Music, on);
    Refresh();
}

void SettingsScreen::ToggleVibration() {
    auto& vibration = zk::VibrationManager::Instance();
    vibration.SetEnable(!vibration.Enable());
    Refresh();
}

// Only a consent flow the game started is asked: the screen must not start one itself (its
// waiting screen would cover the game and take the back button).
void SettingsScreen::PrivacyChoices() {
    if (auto* consent = zk::ConsentManager::FindInstance()) consent->ShowPrivacyChoices();
}

void SettingsScreen::Refresh() {
    if (soundLabel) soundLabel->text = std::string("SOUND  ") + OnOff(SoundOn());
    if (musicLabel) musicLabel->text = std::string("MUSIC  ") + OnOff(MusicOn());
    if (vibrationLabel) vibrationLabel->text = std::string("VIBRATION  ") + OnOff(zk::VibrationManager::Instance().Enable());
    if (versionLabel) versionLabel->text = "Version " + engine::Application::version();
    // Worked out again on each Refresh, so also on each Open, because the consent manager may
    // appear or change its answer while the game runs.
    if (privacyButton) {
        auto* consent = zk::ConsentManager::FindInstance();
        privacyButton->SetActive(consent && consent->CanShowPrivacyChoices());
    }
}

}  // namespace game
