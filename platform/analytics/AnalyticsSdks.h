#pragma once
// Where the framework finds the analytics SDKs. By default each is the desktop stand-in
// writing JSON Lines under "<data folder>/analytics/"; tests install simulations.
#include <memory>

#include "platform/analytics/EngineAnalytics.h"
#include "platform/analytics/FacebookSdk.h"
#include "platform/analytics/FirebaseAnalytics.h"
#include "platform/analytics/Tenjin.h"

namespace platform {

class AnalyticsSdks {
public:
    static IFirebaseAnalytics& Firebase();
    static IFacebookSdk& Facebook();
    static ITenjin& Tenjin();
    static IEngineAnalytics& EngineAnalytics();

    static void SetFirebase(std::shared_ptr<IFirebaseAnalytics> sdk);
    static void SetFacebook(std::shared_ptr<IFacebookSdk> sdk);
    static void SetTenjin(std::shared_ptr<ITenjin> sdk);
    static void SetEngineAnalytics(std::shared_ptr<IEngineAnalytics> sdk);
};

// All four simulations over one memory sink, installed in AnalyticsSdks.
struct SimulatedAnalytics {
    std::shared_ptr<MemorySink> sink = std::make_shared<MemorySink>();
    std::shared_ptr<SimulatedFirebaseAnalytics> firebase =
        std::make_shared<SimulatedFirebaseAnalytics>(sink);
    std::shared_ptr<SimulatedFacebookSdk> facebook;
    std::shared_ptr<SimulatedTenjin> tenjin = std::make_shared<SimulatedTenjin>(sink);
    std::shared_ptr<SimulatedEngineAnalytics> engine =
        std::make_shared<SimulatedEngineAnalytics>(sink);

    explicit SimulatedAnalytics(std::vector<std::string> facebookAppIds = {"1234567890123456"});
    std::vector<AnalyticsCall> Calls(const std::string& service,
                                     const std::string& operation) const;
};

}  // namespace platform
