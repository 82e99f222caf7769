#pragma once
// Starts the analytics and attribution SDKs (Tenjin, Firebase Analytics, Facebook, the
// engine's analytics), keeps
// whether each has started, hands them the user id, and on an install's first session
// copies Tenjin's attribution answer into Firebase user properties.
#include <atomic>
#include <chrono>
#include <map>
#include <string>

#include "engine/core/Event.h"
#include "platform/analytics/Tenjin.h"

namespace zk {

class AnalyticsServices {
public:
    static constexpr std::chrono::minutes IntervalToTreatAsPause{3};
    static constexpr const char* CampaignIdPropertyName = "campaign_id";
    static constexpr const char* IsFirstSessionPropertyName = "is_first_session";
    static constexpr const char* AdNetworkPropertyName = "ad_network";
    static constexpr const char* AdNetworkPropertyOrganicValue = "organic";
    static constexpr const char* AdvertisingIdPropertyName = "advertising_id";
    static constexpr const char* DeferredDeepLinkUrlPropertyName = "deferred_deeplink_url";
    static constexpr const char* FirstOpenPropertyName = "custom_first_open_time";

    static AnalyticsServices& Instance();
    ~AnalyticsServices();

    platform::ITenjinClient& TenjinService();
    void InitTenjin(bool active);
    void InitFirebaseAnalytics(bool active);
    void InitFacebookAnalytics();
    // Starts the engine's data collection with consent, stops it when consent is withdrawn.
    void InitEngineAnalytics(bool active);
    void SetDeeplink();
    // Tenjin's answer; also reachable directly for tests and replays.
    void DeferredDeeplinkCallback(const std::map<std::string, std::string>& data);

    const std::string& UserId() const { return userId; }
    void SetUserId(const std::string& id);
    void SetFirebaseAnalyticsUserId(const std::string& id);
    void SetEngineAnalyticsUserId(const std::string& id);
    void SetFirebaseUserProperty(const std::string& property, const std::string& value);
    void SetFirebaseFirstOpenProperty();

    bool IsTenjinInited() const { return isTenjinInited; }
    bool IsFirebaseAnalyticsInited() const { return isFirebaseAnalyticsInited.load(); }
    bool IsFirebaseAnalyticsIniting() const { return isFirebaseAnalyticsIniting.load(); }
    bool IsFacebookAnalyticsInited() const;
    // Init was called and the SDK has not answered yet: its events wait for the answer.
    bool IsFacebookAnalyticsIniting() const;
    bool IsInited() const { return IsTenjinInited() && IsFirebaseAnalyticsInited(); }
    bool IsValid() const { return IsValidFacebookAnalyticsSettings(); }
    bool IsValidFacebookAnalyticsSettings() const;
    static bool IsDemoBundleId();

private:
    AnalyticsServices() = default;
    std::string userId;
    bool isTenjinInited = false;
    // The answer each service was started or last switched with.
    bool tenjinActive = false;
    bool firebaseActive = false;
    bool engineCollecting = false;
    bool facebookInitCalled = false;
    // The dependency check may finish on the SDK's thread.
    std::atomic<bool> isFirebaseAnalyticsIniting{false};
    std::atomic<bool> isFirebaseAnalyticsInited{false};
    engine::Subscription resume;
};

}  // namespace zk
