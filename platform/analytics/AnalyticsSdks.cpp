/*
 * Keeps one installed instance per analytics interface and hands it out by reference. Each getter
 * supplies a factory for the default, a simulation writing to its own JSON Lines log, and each
 * setter installs another in its place. SimulatedAnalytics goes through the setters to put four
 * simulations over one shared memory sink.
 */
#include "platform/analytics/AnalyticsSdks.h"

#include "engine/core/ProcessInstance.h"

namespace platform {

IFirebaseAnalytics& AnalyticsSdks::Firebase() {
    return engine::Installed<IFirebaseAnalytics>::Get([] {
        return std::make_shared<SimulatedFirebaseAnalytics>(std::make_shared<JsonLinesSink>("firebase"));
    });
}
IFacebookSdk& AnalyticsSdks::Facebook() {
    return engine::Installed<IFacebookSdk>::Get([] {
        // The app ids are read when this factory runs and kept by the object, so a later change to
        // the settings does not reach it.
        return std::make_shared<SimulatedFacebookSdk>(std::make_shared<JsonLinesSink>("facebook"),
                                                      SimulatedFacebookSdk::AppIdsFromSettings());
    });
}
ITenjin& AnalyticsSdks::Tenjin() {
    return engine::Installed<ITenjin>::Get(
        [] { return std::make_shared<SimulatedTenjin>(std::make_shared<JsonLinesSink>("tenjin")); });
}
IEngineAnalytics& AnalyticsSdks::EngineAnalytics() {
    return engine::Installed<IEngineAnalytics>::Get(
        [] { return std::make_shared<SimulatedEngineAnalytics>(std::make_shared<JsonLinesSink>("engine")); });
}

void AnalyticsSdks::SetFirebase(std::shared_ptr<IFirebaseAnalytics> sdk) {
    engine::Installed<IFirebaseAnalytics>::Install(std::move(sdk));
}
void AnalyticsSdks::SetFacebook(std::shared_ptr<IFacebookSdk> sdk) {
    engine::Installed<IFacebookSdk>::Install(std::move(sdk));
}
void AnalyticsSdks::SetTenjin(std::shared_ptr<ITenjin> sdk) { engine::Installed<ITenjin>::Install(std::move(sdk)); }
void AnalyticsSdks::SetEngineAnalytics(std::shared_ptr<IEngineAnalytics> sdk) {
    engine::Installed<IEngineAnalytics>::Install(std::move(sdk));
}

// sink is declared before facebook, so its default initialiser has already run when facebook is
// built from it; the member order in the struct must stay that way.
SimulatedAnalytics::SimulatedAnalytics(std::vector<std::string> facebookAppIds)
    : facebook(std::make_shared<SimulatedFacebookSdk>(sink, std::move(facebookAppIds))) {
    AnalyticsSdks::SetFirebase(firebase);
    AnalyticsSdks::SetFacebook(facebook);
    AnalyticsSdks::SetTenjin(tenjin);
    AnalyticsSdks::SetEngineAnalytics(engine);
}

std::vector<AnalyticsCall> SimulatedAnalytics::Calls(const std::string& service,
                                                     const std::string& operation) const {
    std::vector<AnalyticsCall> out;
    // Filters a copy taken under the sink's lock, so calls recorded meanwhile are not seen;
    // matches keep the order in which they were recorded.
    for (auto& c : sink->Calls())
        if (c.service == service && c.operation == operation) out.push_back(c);
    return out;
}

}  // namespace platform
