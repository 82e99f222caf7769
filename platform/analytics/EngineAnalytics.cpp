/*
 * Turns calls to the engine's analytics into records for the sink. Starting and stopping
 * collection flips a flag that both CustomEvent forms check first through Refused, whereas the
 * user id, start and stop are recorded whatever its state.
 */
#include "platform/analytics/EngineAnalytics.h"

#include <stdexcept>

#include "engine/core/Log.h"

namespace platform {

namespace {
AnalyticsCall Call(const char* operation, std::string name = {}) {
    AnalyticsCall c;
    c.service = "engine";
    c.operation = operation;
    c.name = std::move(name);
    return c;
}
}  // namespace

void SimulatedEngineAnalytics::SetUserId(const std::string& userId) { sink_->Record(Call("SetUserId", userId)); }

void SimulatedEngineAnalytics::StartDataCollection() {
    collecting_ = true;
    sink_->Record(Call("StartDataCollection"));
}

void SimulatedEngineAnalytics::StopDataCollection() {
    collecting_ = false;
    sink_->Record(Call("StopDataCollection"));
}

bool SimulatedEngineAnalytics::Refused(const std::string& name) const {
    if (collecting_) return false;
    engine::Log::Warning("Engine analytics: event " + name + " refused, data collection has not started");
    return true;
}

void SimulatedEngineAnalytics::CustomEvent(const std::string& name) {
    if (Refused(name)) return;
    // Thrown after the refusal check and before recording: a simulated failure leaves no record,
    // and a refused event returns without throwing.
    if (throwOnCustomEvent) throw std::runtime_error("simulated engine analytics failure");
    sink_->Record(Call("CustomEvent", name));
}

void SimulatedEngineAnalytics::CustomEvent(
    const std::string& name, const std::map<std::string, AnalyticsValue>& parameters) {
    if (Refused(name)) return;
    if (throwOnCustomEvent) throw std::runtime_error("simulated engine analytics failure");
    AnalyticsCall c = Call("CustomEvent", name);
    // An empty map still gives a present, empty list, which tells this form from the one without
    // parameters, where params stays absent.
    c.params.emplace();
    for (auto& [k, v] : parameters) c.params->emplace_back(k, v);
    sink_->Record(c);
}

}  // namespace platform
