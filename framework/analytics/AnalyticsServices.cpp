/*
 * Starts the analytics SDKs, remembers the consent answer for those that take one, and passes on a
 * later answer only when it differs. AnalyticsManager::Activate calls the Init methods and then
 * SetDeeplink, which needs Tenjin and Firebase started. Tenjin's reply comes back through the
 * main-thread queue to DeferredDeeplinkCallback, which turns it into Firebase user properties. The
 * user id is stored here as well, so that a Firebase start with consent can still hand over an id
 * set earlier.
 */
#include "framework/analytics/AnalyticsServices.h"

#include <time.h>

#include <cctype>
#include <memory>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessInstance.h"
#include "engine/core/Time.h"
#include "framework/analytics/AnalyticsAdapter.h"
#include "framework/core/ApplicationStatusDetector.h"
#include "framework/core/MainThreadActionContainer.h"
#include "framework/storage/BuildSettings.h"
#include "platform/analytics/AnalyticsSdks.h"

namespace zk {

namespace {
std::string Lower(std::string s) {
    // The cast to unsigned char is required: std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

AnalyticsServices& AnalyticsServices::Instance() {
    // Uses new because the constructor is private and std::make_unique could not reach it.
    return engine::ProcessInstance<AnalyticsServices>::Get(
        [] { return std::unique_ptr<AnalyticsServices>(new AnalyticsServices()); });
}

AnalyticsServices::~AnalyticsServices() = default;

platform::ITenjinClient& AnalyticsServices::TenjinService() {
    return platform::AnalyticsSdks::Tenjin().GetInstance(BuildSettings::Instance().tenjinApiKey);
}

void AnalyticsServices::InitTenjin(bool active) {
    if (isTenjinInited) {
        // Started already: only a changed answer (the player's privacy choice) is passed on.
        if (active != tenjinActive) {
            tenjinActive = active;
            if (active)
                TenjinService().OptIn();
            else
                TenjinService().OptOut();
        }
        return;
    }
    tenjinActive = active;
    auto& tenjin = TenjinService();
    // The choice is passed on before Connect, so the SDK already knows it when it connects.
    if (active)
        tenjin.OptIn();
    else
        tenjin.OptOut();
    tenjin.Connect();
    if (auto* detector = ApplicationStatusDetector::Instance()) {
        // Returning after a long absence connects again: with the limit of 3 minutes, 180 seconds
        // away does so and 179 does not. Without a detector no such reconnect is set up.
        resume = detector->OnResume.Connect([](engine::Duration away) {
            if (away >= IntervalToTreatAsPause) Instance().TenjinService().Connect();
        });
    }
    isTenjinInited = true;
}

void AnalyticsServices::InitFirebaseAnalytics(bool active) {
    if (isFirebaseAnalyticsInited || isFirebaseAnalyticsIniting) {
        // Started already: a changed answer switches collection (never in development builds).
        if (active != firebaseActive && !engine::Application::isDevelopmentBuild())
            platform::AnalyticsSdks::Firebase().SetAnalyticsCollectionEnabled(active);
        firebaseActive = active;
        return;
    }
    firebaseActive = active;
    isFirebaseAnalyticsIniting = true;
    auto& firebase = platform::AnalyticsSdks::Firebase();
    if (engine::Application::isDevelopmentBuild()) {
        // Development builds keep collection off whatever the answer, and skip the dependency
        // check and the user id.
        firebase.SetAnalyticsCollectionEnabled(false);
    } else {
        firebase.SetAnalyticsCollectionEnabled(active);
        if (active) {
            // The answer may come on the SDK's thread: it only writes the two atomic flags.
            firebase.CheckAndFixDependenciesAsync([](platform::FirebaseDependencyStatus) {
                // Find makes no new instance, so an answer that arrives after the services are
                // gone is ignored.
                if (auto* s = engine::ProcessInstance<AnalyticsServices>::Find()) {
                    s->isFirebaseAnalyticsIniting = false;
                    s->isFirebaseAnalyticsInited = true;
                }
            });
        }
        // SetUserId stores the id even when Firebase is not started yet; this is where such an id
        // reaches the SDK.
        if (!userId.empty()) firebase.SetUserId(userId);
    }
    // Set without waiting for the dependency answer, because SetDeeplink tests this flag later in
    // the same Activate call.
    isFirebaseAnalyticsInited = true;
}

bool AnalyticsServices::IsFacebookAnalyticsInited() const {
    return platform::AnalyticsSdks::Facebook().IsInitialized();
}

bool AnalyticsServices::IsFacebookAnalyticsIniting() const {
    // False before Init is called, and so also when invalid settings kept it from being called:
    // events are queued just for an answer that is really pending.
    return facebookInitCalled && !platform::AnalyticsSdks::Facebook().IsInitialized();
}

void AnalyticsServices::InitFacebookAnalytics() {
    auto& fb = platform::AnalyticsSdks::Facebook();
    // The SDK's own state covers a finished start and facebookInitCalled one still pending, so
    // repeated activations call Init once.
    if (!IsValid() || fb.IsInitialized() || facebookInitCalled) return;
    facebookInitCalled = true;
    fb.Init([] {
        // The SDK may answer on its own thread; activation, and the events that waited for
        // the answer, go on the main thread.
        MainThreadActionContainer::AddActionOnUpdate([] {
            // Activation comes first, then the waiting events. FindInstance leaves the queue alone
            // if no manager was ever made.
            platform::AnalyticsSdks::Facebook().ActivateApp();
            if (auto* m = AnalyticsManager::FindInstance()) m->SendWaitingEvents();
        });
    });
}

void AnalyticsServices::InitEngineAnalytics(bool active) {
    // engineCollecting starts as false, so a first refusal makes no SDK call. The answers false,
    // true, true, false lead to one start and one stop.
    if (active == engineCollecting) return;
    engineCollecting = active;
    auto& sdk = platform::AnalyticsSdks::EngineAnalytics();
    if (active)
        sdk.StartDataCollection();
    else
        sdk.StopDataCollection();
}

void AnalyticsServices::SetDeeplink() {
    // The default adapters of a development build leave Tenjin out, so the missing pair is normal
    // there and is reported in other builds only.
    if (IsTenjinInited() && IsFirebaseAnalyticsInited()) {
        TenjinService().GetDeeplink([](std::map<std::string, std::string> data) {
            // The reply may outlive the SDK's callback, so the map is moved into the queued
            // action.
            MainThreadActionContainer::AddActionOnUpdate([data = std::move(data)] {
                if (auto* s = engine::ProcessInstance<AnalyticsServices>::Find())
                    s->DeferredDeeplinkCallback(data);
            });
        });
    } else if (!engine::Application::isDevelopmentBuild()) {
        engine::Log::Error("Both Tenjin & Firebase must be inited.");
    }
}

void AnalyticsServices::DeferredDeeplinkCallback(const std::map<std::string, std::string>& data) {
    // Runs the action for a key that is present with a non-empty value and tells whether it did;
    // the campaign step below relies on that result.
    auto ifNotEmpty = [&](const char* key, auto action) {
        auto it = data.find(key);
        if (it == data.end() || it->second.empty()) return false;
        action(it->first, it->second);
        return true;
    };
    auto first = data.find(IsFirstSessionPropertyName);
    bool isFirstSession = first != data.end() && Lower(first->second) == "true";
    // Later sessions change nothing, so the properties keep describing the install. A missing flag
    // counts as a later session.
    if (!isFirstSession) return;
    SetFirebaseFirstOpenProperty();
    auto set = [this](const std::string& k, const std::string& v) {
        SetFirebaseUserProperty(k, v);
    };
    ifNotEmpty(AdvertisingIdPropertyName, set);
    bool organic = false;
    ifNotEmpty(AdNetworkPropertyName, [&](const std::string& k, const std::string& v) {
        set(k, v);
        organic = Lower(v) == AdNetworkPropertyOrganicValue;
    });
    // Organic installs have no campaign to record. A reply with ad_network "Organic" and
    // campaign_id "7" sets the network and stops here.
    if (organic) return;
    // The deep link URL is a fallback: it is copied when the campaign id is missing or empty. With
    // campaign_id "7" the URL is left out.
    if (ifNotEmpty(CampaignIdPropertyName, set)) return;
    ifNotEmpty(DeferredDeepLinkUrlPropertyName, set);
}

void AnalyticsServices::SetFirebaseUserProperty(const std::string& property,
                                                const std::string& value) {
    if (IsFirebaseAnalyticsInited()) {
        platform::AnalyticsSdks::Firebase().SetUserProperty(property, value);
    } else {
        engine::Log::ErrorF(
            "AnalyticsServices.SetFirebaseUserProperty ({0}, {1}): Firebase must be inited.",
            property, value);
    }
}

void AnalyticsServices::SetFirebaseFirstOpenProperty() {
    if (!IsFirebaseAnalyticsInited()) {
        engine::Log::Error(
            "AnalyticsServices.SetFirebaseFirstOpenProperty: Firebase must be inited.");
        return;
    }
    // Converted to the system clock's own duration, since a difference in double seconds would not
    // give the time point that to_time_t accepts.
    auto since = std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(engine::Time::time()));
    // Taking the engine's running time off the current time gives the start of this run, not the
    // moment Tenjin replied. At 14:01:00 UTC, 90 seconds in, that is 13:59:30, so the hour stored
    // is 13.
    time_t t = std::chrono::system_clock::to_time_t(engine::Clock::Now() - since);
    struct tm utc {};
    gmtime_r(&t, &utc);
    char buf[48];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. Zero padding keeps the text
    // at ten digits, year to hour, so it sorts by time.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour);
    SetFirebaseUserProperty(FirstOpenPropertyName, buf);
}

void AnalyticsServices::SetUserId(const std::string& id) {
    // Stored before the Firebase call, which logs an error and sends nothing when Firebase is not
    // started. An empty id replaces the stored one but reaches neither SDK.
    userId = id;
    SetFirebaseAnalyticsUserId(id);
    if (!id.empty()) SetEngineAnalyticsUserId(id);
}

void AnalyticsServices::SetFirebaseAnalyticsUserId(const std::string& id) {
    if (!IsFirebaseAnalyticsInited()) {
        engine::Log::Error(
            "AnalyticsServices.SetFirebaseAnalyticsUserId: Firebase must be inited.");
    } else if (id.empty()) {
        engine::Log::Error("AnalyticsServices.SetFirebaseAnalyticsUserId: User ID is null.");
    } else {
        platform::AnalyticsSdks::Firebase().SetUserId(id);
    }
}

void AnalyticsServices::SetEngineAnalyticsUserId(const std::string& id) {
    if (!id.empty()) platform::AnalyticsSdks::EngineAnalytics().SetUserId(id);
}

bool AnalyticsServices::IsValidFacebookAnalyticsSettings() const {
    auto& fb = platform::AnalyticsSdks::Facebook();
    // The checks end at the first failure, and each logs its own reason. InitFacebookAnalytics
    // runs them through IsValid before it touches the SDK.
    if (fb.AppIds().size() >= 2) {
        engine::Log::Error("FacebookSettings.AppIds must be single.");
        return false;
    }
    const std::string id = fb.AppId();
    if (id.empty()) {
        engine::Log::Error("FacebookSettings.AppId must NOT be empty.");
        return false;
    }
    if (id == "0") {
        engine::Log::Error("FacebookSettings.AppId must NOT be 0.");
        return false;
    }
    // The demo's Facebook id is accepted just for bundles that IsDemoBundleId recognises, which
    // keeps other apps from reporting into the demo's account.
    if (id == BuildSettings::Instance().demoFacebookAppId && !IsDemoBundleId()) {
        engine::Log::Error("FacebookSettings.AppId must not to be Demo's ID in Release Build.");
        return false;
    }
    return true;
}

bool AnalyticsServices::IsDemoBundleId() {
    const std::string& id = engine::Application::identifier();
    const std::string& demo = BuildSettings::Instance().demoBundleId;
    if (demo.empty()) return false;
    // The dot limits the prefix match to whole segments: for the demo id "com.x.demo",
    // "com.x.demo.dev" matches and "com.x.demo2" does not.
    return id == demo || id.rfind(demo + ".", 0) == 0;
}

}  // namespace zk
