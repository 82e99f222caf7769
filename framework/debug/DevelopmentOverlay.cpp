/*
 * Shows the state of the framework's services as text on a panel in development builds. Install
 * creates the overlay from its template with the panel hidden, and Update watches the key, smooths
 * the frame time and rewrites the text at intervals while the panel is shown. Report joins one
 * section per service, each written by a helper that appends to a shared stream. The helpers look
 * services up with FindInstance, so displaying the state never starts a service that was not
 * running.
 */
#include "framework/debug/DevelopmentOverlay.h"

#include <cstdio>
#include <sstream>

#include "engine/content/Resources.h"
#include "engine/content/Template.h"
#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "framework/achievements/AchievementManager.h"
#include "framework/ads/AdManager.h"
#include "framework/analytics/AnalyticsAdapter.h"
#include "framework/consent/ConsentManager.h"
#include "framework/remoteconfig/RemoteConfigManager.h"
#include "framework/skins/SkinManager.h"
#include "platform/consent/ConsentPlugin.h"
#include "platform/remoteconfig/RemoteConfig.h"

namespace zk {

namespace {

const char* YesNo(bool b) { return b ? "yes" : "no"; }

const char* TextOf(Ternary t) {
    switch (t) {
        case Ternary::True: return "yes";
        case Ternary::False: return "no";
        default: return "undecided";
    }
}

void ConsentSection(std::ostringstream& out) {
    // The region comes from the platform rather than the manager, so it is written even when
    // consent handling has not started.
    out << "CONSENT  region " << (platform::DeviceRegion::Code().empty() ? "?" : platform::DeviceRegion::Code());
    ConsentManager* consent = ConsentManager::FindInstance();
    if (!consent) {
        out << "  (not started)\n";
        return;
    }
    out << "  decided " << YesNo(consent->IsDecided()) << "  sensitive "
        << YesNo(consent->IsSensitiveRegionForQuarvelin()) << "  consent " << TextOf(consent->IsConsentedToQuarvelin())
        << (consent->IsInitializing() ? "  (asking)" : "") << "\n";
}

void AdsSection(std::ostringstream& out) {
    AdManager* ads = AdManager::FindInstance();
    if (!ads) {
        out << "ADS  (not started)\n";
        return;
    }
    // Mediation may be null, in which case a fixed text takes its place.
    out << "ADS  " << (ads->Mediation() ? ads->Mediation()->ToString() : std::string("no mediation"))
        << "  units " << (ads->IsInitedAdUnits() ? "started" : "not started") << "\n";
    out << "  interstitial " << (ads->IsInterstitialLoaded() ? "loaded" : "not loaded") << "  rewarded "
        << (ads->IsRewardBasedVideoLoaded() ? "loaded" : "not loaded") << "  banner "
        << (ads->IsBannerShown() ? "shown" : "hidden") << "\n";
    for (const auto& [key, condition] : ads->ConditionsToShow()) {
        if (!condition) continue;
        // The condition is evaluated afresh at each refresh, so the result can change while the
        // panel is open.
        out << "  " << key << ": " << condition->ToString() << " -> "
            << (condition->IsSatisfied() ? "passes" : "blocks") << "\n";
    }
}

const char* SourceOf(platform::ValueSource s) {
    switch (s) {
        case platform::ValueSource::Remote: return "remote";
        case platform::ValueSource::Default: return "default";
        default: return "static";
    }
}

// Long values (JSON documents) would push everything else off the panel.
std::string Clipped(const std::string& text, size_t limit = 40) {
    // The three dots count towards the limit: at 40, a text of 41 chars becomes its first 37 plus
    // the dots, while one of exactly 40 stays whole. A limit below 3 would wrap around in the
    // unsigned subtraction.
    return text.size() <= limit ? text : text.substr(0, limit - 3) + "...";
}

void RemoteConfigSection(std::ostringstream& out) {
    RemoteConfigManager* config = RemoteConfigManager::FindInstance();
    if (!config) {
        out << "REMOTE CONFIG  (not started)\n";
        return;
    }
    out << "REMOTE CONFIG  " << config->Report().Describe() << "\n";
    // The values come straight from the remote-config service; the manager above supplies only the
    // summary line.
    const platform::IRemoteConfig& service = platform::RemoteConfigSdks::RemoteConfig();
    for (const std::string& key : service.Keys()) {
        const platform::RemoteConfigValue v = service.GetValue(key);
        out << "  " << key << " = " << Clipped(v.StringValue) << "  (" << SourceOf(v.Source) << ")\n";
    }
}

void AchievementsSection(std::ostringstream& out) {
    AchievementManager* achievements = AchievementManager::FindInstance();
    if (!achievements) {
        out << "ACHIEVEMENTS  (not started)\n";
        return;
    }
    // Counted in a separate pass because the total goes into the heading, ahead of the list. Null
    // entries are never counted as unlocked but still add to the size shown after "of".
    size_t unlocked = 0;
    for (const auto& a : achievements->Achievements())
        if (a && a->IsUnlocked()) ++unlocked;
    // The stored keys are counted from the saved data, not from the achievement objects, so this
    // figure can differ from the unlocked count.
    out << "ACHIEVEMENTS  " << unlocked << " of " << achievements->Achievements().size() << " unlocked, "
        << achievements->Data().UnlockedAchievementKeys.size() << " keys stored\n";
    for (const auto& a : achievements->Achievements()) {
        if (!a) continue;
        // An achievement without a key is listed under its class name, so its line can still be
        // told apart.
        out << "  " << (a->IsUnlocked() ? "[x] " : "[ ] ") << (a->key.empty() ? a->ClassName() : a->key) << "  "
            << a->GetRatioText() << "\n";
    }
}

void SkinsSection(std::ostringstream& out) {
    SkinManager* skins = SkinManager::FindInstance();
    if (!skins) {
        out << "SKINS  (not started)\n";
        return;
    }
    out << "SKINS  " << skins->Data().Selected.size() << " selected, " << skins->Data().Used.size()
        << " used stored\n";
    for (const auto& group : skins->GetSkinGroups()) {
        if (!group) continue;
        // Null when the part has no selected skin; the line then says "none".
        const Skin* selected = skins->GetSelectedSkin(group->Part);
        out << "  " << group->Part << ": " << (selected ? selected->Name() : std::string("none")) << "  available "
            << group->GetAvailableRatioText() << (group->ContainsNew() ? "  new" : "") << "\n";
    }
}

void AnalyticsSection(std::ostringstream& out) {
    AnalyticsManager* analytics = AnalyticsManager::FindInstance();
    // The heading is written before the null check, so a service that has not started looks the
    // same here as one with no recent events.
    out << "ANALYTICS  last sent\n";
    if (!analytics) return;
    for (const std::string& e : analytics->RecentEvents()) out << "  " << e << "\n";
}

}  // namespace

DevelopmentOverlay* DevelopmentOverlay::Install() {
    if (!engine::Application::isDevelopmentBuild()) return nullptr;
    auto existing = engine::World::Current().FindComponents<DevelopmentOverlay>(true);
    // Calling Install again returns the overlay already there instead of stacking a second one.
    if (!existing.empty()) return existing.front();
    auto* tmpl = engine::Resources::Load<engine::Template>(TemplatePath);
    if (!tmpl) return nullptr;
    engine::GameObject* go = engine::Instantiate(*tmpl);
    if (!go) return nullptr;
    go->DontDestroyOnLoad();
    auto* overlay = go->GetComponent<DevelopmentOverlay>();
    // Hides the panel and not the overlay's own object, so that Update keeps running and can see
    // the key that shows it. The result is null if the template's object carries no overlay
    // component.
    if (overlay && overlay->panel) overlay->panel->SetActive(false);
    return overlay;
}

bool DevelopmentOverlay::IsShown() const { return panel && panel->activeSelf(); }

void DevelopmentOverlay::Toggle() {
    if (!panel) return;
    panel->SetActive(!panel->activeSelf());
    // Zero makes the next refresh due at once. Update calls this before its own time check, so a
    // panel opened by key gets fresh text in the same frame.
    nextRefresh_ = 0;
}

void DevelopmentOverlay::Update() {
    // Unscaled time keeps the figure and the refresh going while the game is paused. The first
    // sample is taken whole; after that each frame moves the figure a tenth of the way, so 16 ms
    // followed by a 36 ms frame gives 18.
    const float dt = engine::Time::unscaledDeltaTime();
    // A smoothed figure: single frames jitter too much to read.
    frameMs_ = frameMs_ == 0 ? dt * 1000 : frameMs_ + (dt * 1000 - frameMs_) * 0.1f;
    if (engine::Input::GetKeyDown(engine::KeyCode::F1)) Toggle();
    // Placed after the smoothing and the key check, which must run while hidden too: the figure is
    // then already settled when the panel opens, and the key can open it.
    if (!IsShown() || !text) return;
    const double now = engine::Time::unscaledTime();
    if (now < nextRefresh_) return;
    // Counted from now rather than from the previous due time, so a long frame is not followed by
    // a burst of catch-up refreshes. With 0.25, a refresh at 10.0 makes the next one due at 10.25.
    nextRefresh_ = now + refreshSeconds;
    char frame[64];
    std::snprintf(frame, sizeof frame, "FRAME  %.1f ms\n", static_cast<double>(frameMs_));
    // The frame line is added here because Report is static and cannot reach this overlay's
    // smoothed figure.
    text->text = frame + Report();
}

// The order of the calls is the order on the panel. Each call builds the whole text anew and keeps
// nothing between refreshes.
std::string DevelopmentOverlay::Report() {
    std::ostringstream out;
    ConsentSection(out);
    AdsSection(out);
    RemoteConfigSection(out);
    AchievementsSection(out);
    SkinsSection(out);
    AnalyticsSection(out);
    return out.str();
}

}  // namespace zk
