#pragma once
// The engine fixture with the ad SDK, the consent plugin and the analytics SDKs replaced by
// simulations. The MAX simulation delivers on its own thread; Pump() lets it deliver what is
// due and then runs a frame, so the manager's main-thread hand-over really happens.
#include <memory>
#include <string>

#include "engine/content/Resources.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UITypes.h"
#include "framework/ads/AdManager.h"
#include "framework/consent/ConsentManager.h"
#include "framework/core/ApplicationStatusDetector.h"
#include "framework/startup/FrameworkTypes.h"
#include "framework/core/MainThreadActionContainer.h"
#include "framework/storage/IOUtility.h"
#include "platform/ads/SimulatedMaxSdk.h"
#include "platform/analytics/AnalyticsSdks.h"
#include "platform/consent/ConsentPlugin.h"
#include "tests/support/EngineTest.h"

namespace zk::testing {

// Release ids of the test settings (Android and iPhone records of every service).
inline const char* kAdSettings = R"({
  "type": "AdManager", "mediationType": 10, "showsDebugLog": false,
  "maxAdIdsForAndroid": {"Type": 10, "Platform": 2, "BannerId": "max-banner", "InterstitialId": "max-inter", "RewardedVideoId": "max-reward"},
  "maxAdIdsForIos": {"Type": 10, "Platform": 3, "BannerId": "ios-banner", "InterstitialId": "ios-inter", "RewardedVideoId": "ios-reward"},
  "mopubAdIdsForAndroid": {"Type": 0, "Platform": 2, "BannerId": "mopub-banner", "InterstitialId": "mopub-inter", "RewardedVideoId": "mopub-reward"},
  "admobAdIdsForAndroid": {"Type": 30, "Platform": 2, "BannerId": "admob-banner", "InterstitialId": "admob-inter", "RewardedVideoId": "admob-reward"},
  "appLovinSdkKey": "sdk-key-that-must-not-be-logged",
  "dummyInsterstitialAdsTemplate": "Templates/DummyAds"
})";

class AdsTest : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterTypes();
        engine::Application::SetIdentity("com.zentrik.rope", "Rope", "1.0");
        engine::Application::SetPlatform(engine::RuntimePlatform::Android);
        engine::Application::SetDevelopmentBuild(false);
        analytics = std::make_unique<platform::SimulatedAnalytics>();
        max = std::make_shared<platform::SimulatedMaxSdk>();
        platform::AdsSdks::SetMax(max);
        plugin = std::make_shared<platform::SimulatedConsentPlugin>();
        platform::ConsentSdks::SetPlugin(plugin);
        Settings(kAdSettings);
        ASSERT_NE(ApplicationStatusDetector::Instance(), nullptr);
        ASSERT_NE(MainThreadActionContainer::Instance(), nullptr);
    }
    void TearDown() override {
        if (max) max->Drain();
        host->RunFrame();
        EngineTest::TearDown();
        max.reset();
        analytics.reset();
    }
    static void RegisterTypes() {
        engine::RegisterRenderTypes();
        engine::RegisterUITypes();
        zk::RegisterFrameworkTypes();
    }
    static void Settings(const std::string& json) { engine::Resources::SetOverride("Settings/AdManager", json); }

    // Consent already settled outside sensitive regions, and the MAX checker decided.
    static void DecidedConsent() {
        ConsentData c;
        c.IsSensitiveRegionForQuarvelin = Ternary::False;
        IOUtility::EncryptedPrefs::SaveEncryptedObject(ConsentManager::ConsentKey, c);
        engine::PlayerPrefs::SetInt("ApplovinSensitivity", -1);
    }
    // What the consent manager does once consent allows, without its flow.
    void StartAds() {
        DecidedConsent();
        AdManager::Instance().InitAdMediation();
        AdManager::Instance().InitAdUnits();
    }
    // The SDK delivers what is due after `seconds`; then one frame runs the hand-over.
    void Pump(double seconds = 0) {
        max->Advance(seconds);
        host->RunFrame();
    }
    // Starts the ads and lets the first loads fill.
    void StartLoaded() {
        StartAds();
        Pump(0.5);
    }
    // An interstitial shown and closed by the player, then the reload a second later.
    void ShowCloseAndReload() {
        AdManager::Instance().ShowInterstitial(nullptr, nullptr);
        Pump();
        max->CloseAd();
        Pump();
        host->RunSeconds(1.1);
        Pump(0.5);
    }
    static int Events(const std::string& name) {
        int n = 0;
        for (const auto& e : engine::Log::Captured())
            if (e.text == "AnalyticsEvent:" + name || e.text.rfind("AnalyticsEvent:" + name + ",", 0) == 0) ++n;
        return n;
    }
    int CallsStartingWith(const std::string& prefix) const {
        int n = 0;
        for (const auto& c : max->Calls())
            if (c.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    int CallCount(const std::string& call) const {
        int n = 0;
        for (const auto& c : max->Calls())
            if (c == call) ++n;
        return n;
    }

    std::unique_ptr<platform::SimulatedAnalytics> analytics;
    std::shared_ptr<platform::SimulatedMaxSdk> max;
    std::shared_ptr<platform::SimulatedConsentPlugin> plugin;
};

}  // namespace zk::testing
