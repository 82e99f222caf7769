#include "platform/analytics/EngineAnalytics.h"

#include <stdexcept>

#include "engine/core/Log.h"

namespace platform {

void SimulatedEngineAnalytics::SetUserId(const std::string& userId) {
    AnalyticsCall c;
    c.service = "engine";
    c.operation = "SetUserId";
    c.name = userId;
    sink_->Record(c);
}

void SimulatedEngineAnalytics::StartDataCollection() {
    collecting_ = true;
    AnalyticsCall c;
    c.service = "engine";
    c.operation = "StartDataCollection";
    sink_->Record(c);
}

void SimulatedEngineAnalytics::StopDataCollection() {
    collecting_ = false;
    AnalyticsCall c;
    c.service = "engine";
    c.operation = "StopDataCollection";
    sink_->Record(c);
}

bool SimulatedEngineAnalytics::Refused(const std::string& name) const {
    if (collecting_) return false;
    engine::Log::Warning("Engine analytics: event " + name + " refused, data collection has not started");
    return true;
}

void SimulatedEngineAnalytics::CustomEvent(const std::string& name) {
    if (Refused(name)) return;
    if (throwOnCustomEvent) throw std::runtime_error("simulated engine analytics failure");
    AnalyticsCall c;
    c.service = "engine";
    c.operation = "CustomEvent";
    c.name = name;
    sink_->Record(c);
}

void SimulatedEngineAnalytics::CustomEvent(
    const std::string& name, const std::map<std::string, AnalyticsValue>& parameters) {
    if (Refused(name)) return;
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
