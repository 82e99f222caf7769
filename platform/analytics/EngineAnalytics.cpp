#include "platform/analytics/EngineAnalytics.h"

#include <stdexcept>

namespace platform {

void SimulatedEngineAnalytics::SetUserId(const std::string& userId) {
    AnalyticsCall c;
    c.service = "engine";
    c.operation = "SetUserId";
    c.name = userId;
    sink_->Record(c);
}

void SimulatedEngineAnalytics::CustomEvent(const std::string& name) {
    if (throwOnCustomEvent) throw std::runtime_error("simulated engine analytics failure");
    AnalyticsCall c;
    c.service = "engine";
    c.operation = "CustomEvent";
    c.name = name;
    sink_->Record(c);
}

void SimulatedEngineAnalytics::CustomEvent(
    const std::string& name, const std::map<std::string, AnalyticsValue>& parameters) {
    if (throwOnCustomEvent) throw std::runtime_error("simulated engine analytics failure");
    AnalyticsCall c;
    c.service = "engine";
    c.operation = "CustomEvent";
    c.name = name;
    c.params.emplace();
    for (auto& [k, v] : parameters) c.params->emplace_back(k, v);
    sink_->Record(c);
}

}  // namespace platform
