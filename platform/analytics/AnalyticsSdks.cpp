#include "platform/analytics/AnalyticsSdks.h"

#include "engine/core/ProcessInstance.h"

namespace platform {

namespace {
struct Installed {
    std::shared_ptr<IFirebaseAnalytics> firebase;
    std::shared_ptr<IFacebookSdk> facebook;
    std::shared_ptr<ITenjin> tenjin;
    std::shared_ptr<IEngineAnalytics> engine;
};
Installed& S() { return engine::ProcessInstance<Installed, AnalyticsSdks>::Get(); }
}  // namespace

IFirebaseAnalytics& AnalyticsSdks::Firebase() {
    if (!S().firebase) {
        S().firebase = std::make_shared<RecordingFirebaseAnalytics>(
            std::make_shared<JsonLinesSink>("firebase"));
    }
    return *S().firebase;
}
IFacebookSdk& AnalyticsSdks::Facebook() {
    if (!S().facebook) {
        S().facebook =
            std::make_shared<RecordingFacebookSdk>(std::make_shared<JsonLinesSink>("facebook"),
                                                   RecordingFacebookSdk::AppIdsFromSettings());
    }
    return *S().facebook;
}
ITenjin& AnalyticsSdks::Tenjin() {
    if (!S().tenjin) {
        S().tenjin = std::make_shared<RecordingTenjin>(std::make_shared<JsonLinesSink>("tenjin"));
    }
    return *S().tenjin;
}
IEngineAnalytics& AnalyticsSdks::EngineAnalytics() {
    if (!S().engine) {
        S().engine =
            std::make_shared<RecordingEngineAnalytics>(std::make_shared<JsonLinesSink>("engine"));
    }
    return *S().engine;
}

void AnalyticsSdks::SetFirebase(std::shared_ptr<IFirebaseAnalytics> sdk) {
    S().firebase = std::move(sdk);
}
void AnalyticsSdks::SetFacebook(std::shared_ptr<IFacebookSdk> sdk) {
    S().facebook = std::move(sdk);
}
void AnalyticsSdks::SetTenjin(std::shared_ptr<ITenjin> sdk) {
    S().tenjin = std::move(sdk);
}
void AnalyticsSdks::SetEngineAnalytics(std::shared_ptr<IEngineAnalytics> sdk) {
    S().engine = std::move(sdk);
}

SimulatedAnalytics::SimulatedAnalytics(std::vector<std::string> facebookAppIds)
    : facebook(std::make_shared<RecordingFacebookSdk>(sink, std::move(facebookAppIds))) {
    AnalyticsSdks::SetFirebase(firebase);
    AnalyticsSdks::SetFacebook(facebook);
    AnalyticsSdks::SetTenjin(tenjin);
    AnalyticsSdks::SetEngineAnalytics(engine);
}

std::vector<AnalyticsCall> SimulatedAnalytics::Calls(const std::string& service,
                                                     const std::string& operation) const {
    std::vector<AnalyticsCall> out;
    for (auto& c : sink->Calls())
        if (c.service == service && c.operation == operation) out.push_back(c);
    return out;
}

}  // namespace platform
