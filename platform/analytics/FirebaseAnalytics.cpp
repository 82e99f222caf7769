/*
 * Turns analytics calls into AnalyticsCall records for the sink. The dependency check is recorded
 * first and then answered with checkResult as checkMode says: at once, from a helper thread, or
 * when CompleteDependencyCheck takes the callback kept in pending_.
 */
#include "platform/analytics/FirebaseAnalytics.h"

#include <stdexcept>
#include <thread>

namespace platform {

namespace {
AnalyticsCall Call(std::string op, std::string name = {}) {
    AnalyticsCall c;
    c.service = "firebase";
    c.operation = std::move(op);
    c.name = std::move(name);
    return c;
}
}  // namespace

void SimulatedFirebaseAnalytics::SetAnalyticsCollectionEnabled(bool enabled) {
    collection_ = enabled;
    auto c = Call("SetAnalyticsCollectionEnabled");
    c.params.emplace();
    c.params->emplace_back("enabled", enabled);
    sink_->Record(c);
}

void SimulatedFirebaseAnalytics::CheckAndFixDependenciesAsync(
    std::function<void(FirebaseDependencyStatus)> done) {
    sink_->Record(Call("CheckAndFixDependenciesAsync"));
    if (!done) return;
    switch (checkMode) {
        case CheckMode::Immediate:
            done(checkResult);
            break;
        case CheckMode::Manual:
            pending_ = std::move(done);
            break;
        case CheckMode::OnOtherThread: {
            auto result = checkResult;
            // The join blocks the caller until done has returned, so done must not wait for the
            // calling thread.
            std::thread([done = std::move(done), result] { done(result); }).join();
            break;
        }
    }
}

bool SimulatedFirebaseAnalytics::CompleteDependencyCheck() {
    if (!pending_) return false;
    // Emptied before the call, so a new Manual check started inside done stays pending instead of
    // being wiped afterwards.
    auto done = std::move(pending_);
    pending_ = nullptr;
    done(checkResult);
    return true;
}

void SimulatedFirebaseAnalytics::SetUserId(const std::string& userId) {
    auto c = Call("SetUserId", userId);
    sink_->Record(c);
}

void SimulatedFirebaseAnalytics::SetUserProperty(const std::string& name,
                                                 const std::string& value) {
    auto c = Call("SetUserProperty", name);
    c.params.emplace();
    c.params->emplace_back("value", value);
    sink_->Record(c);
}

void SimulatedFirebaseAnalytics::LogEvent(const std::string& name,
                                          const std::vector<FirebaseParameter>& parameters) {
    // Thrown before anything is recorded, so a failed event leaves no trace in the sink.
    if (throwOnLogEvent) throw std::runtime_error("simulated Firebase failure");
    auto c = Call("LogEvent", name);
    // An event without parameters still carries an empty list, whereas SetUserId leaves params
    // unset.
    c.params.emplace();
    for (auto& p : parameters)
        std::visit([&](const auto& v) { c.params->emplace_back(p.name, AnalyticsValue(v)); },
                   p.value);
    sink_->Record(c);
}

}  // namespace platform
