/*
 * Records Facebook SDK calls to a sink, with initialisation as the gate. Init stores its callback
 * and, unless deferInit is set, completes at once; otherwise a test calls CompleteInit later.
 * Until then ActivateApp and LogAppEvent only log a warning.
 */
#include "platform/analytics/FacebookSdk.h"

#include <stdexcept>

#include "engine/content/Resources.h"
#include "engine/core/Log.h"

namespace platform {

std::vector<std::string> SimulatedFacebookSdk::AppIdsFromSettings() {
    std::vector<std::string> ids;
    auto j = engine::Resources::LoadJson("Settings/FacebookSettings");
    // Anything but an object with an appIds array gives an empty list, for which AppId returns
    // empty text. Entries that are not strings are skipped: ["12", 3, "45"] gives "12" and "45".
    if (j && j->is_object() && j->contains("appIds") && (*j)["appIds"].is_array())
        for (auto& v : (*j)["appIds"])
            if (v.is_string()) ids.push_back(v.get<std::string>());
    return ids;
}

void SimulatedFacebookSdk::Init(std::function<void()> onInitComplete) {
    AnalyticsCall c;
    c.service = "facebook";
    c.operation = "Init";
    c.name = AppId();
    sink_->Record(c);
    pending_ = std::move(onInitComplete);
    if (!deferInit) CompleteInit();
}

bool SimulatedFacebookSdk::CompleteInit() {
    if (initialized_) return false;
    initialized_ = true;
    auto done = std::move(pending_);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    // initialized_ is already true here, so events logged from within the callback are accepted.
    pending_ = nullptr;
    if (done) done();
    return true;
}

void SimulatedFacebookSdk::ActivateApp() {
    if (!initialized_) {
        engine::Log::Warning("Facebook SDK: ActivateApp refused, Init has not completed");
        return;
    }
    AnalyticsCall c;
    c.service = "facebook";
    c.operation = "ActivateApp";
    sink_->Record(c);
}

void SimulatedFacebookSdk::LogAppEvent(
    const std::string& name, std::optional<float> valueToSum,
    const std::optional<std::map<std::string, AnalyticsValue>>& parameters) {
    if (!initialized_) {
        engine::Log::Warning("Facebook SDK: event " + name + " refused, Init has not completed");
        return;
    }
    if (throwOnLogAppEvent) throw std::runtime_error("simulated Facebook failure");
    AnalyticsCall c;
    c.service = "facebook";
    c.operation = "LogAppEvent";
    c.name = name;
    c.valueToSum = valueToSum;
    // Absent parameters stay absent in the record, while an empty map becomes an empty list;
    // entries follow the map's key order.
    if (parameters) {
        c.params.emplace();
        for (auto& [k, v] : *parameters) c.params->emplace_back(k, v);
    }
    sink_->Record(c);
}

}  // namespace platform
