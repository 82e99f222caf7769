/*
 * Serves as both the SDK entry point and its client, and writes accepted calls to the sink.
 * Connect must come before SendEvent, because connected_ gates events. GetDeeplink parks its
 * callback in pending_, and AnswerDeeplink empties it, either straight away or later when
 * deferDeeplink is set.
 */
#include "platform/analytics/Tenjin.h"

#include <stdexcept>

#include "engine/core/Log.h"

namespace platform {

ITenjinClient& SimulatedTenjin::GetInstance(const std::string& apiKey) {
    apiKey_ = apiKey;
    ++instanceRequests_;
    // Every key gets this same object, so a repeated request keeps the connected state.
    return *this;
}

void SimulatedTenjin::Simple(const char* op, std::string name) {
    AnalyticsCall c;
    c.service = "tenjin";
    c.operation = op;
    c.name = std::move(name);
    sink_->Record(c);
}

void SimulatedTenjin::OptIn() { Simple("OptIn"); }
void SimulatedTenjin::OptOut() { Simple("OptOut"); }
void SimulatedTenjin::Connect() {
    connected_ = true;
    Simple("Connect");
}

bool SimulatedTenjin::Refused(const std::string& name) const {
    if (connected_) return false;
    engine::Log::Warning("Tenjin: event " + name + " refused, Connect has not been called");
    return true;
}

void SimulatedTenjin::SendEvent(const std::string& name) {
    // Refusal is tested before the simulated failure: an event sent too early is logged, but
    // neither throws nor reaches the sink.
    if (Refused(name)) return;
    if (throwOnSendEvent) throw std::runtime_error("simulated Tenjin failure");
    Simple("SendEvent", name);
}

void SimulatedTenjin::SendEvent(const std::string& name, const std::string& value) {
    if (Refused(name)) return;
    if (throwOnSendEvent) throw std::runtime_error("simulated Tenjin failure");
    AnalyticsCall c;
    c.service = "tenjin";
    c.operation = "SendEvent";
    c.name = name;
    c.params.emplace();
    c.params->emplace_back("value", value);
    sink_->Record(c);
}

void SimulatedTenjin::GetDeeplink(
    std::function<void(std::map<std::string, std::string>)> callback) {
    Simple("GetDeeplink");
    pending_ = std::move(callback);
    if (!deferDeeplink) AnswerDeeplink();
}

bool SimulatedTenjin::AnswerDeeplink() {
    if (!pending_) return false;
    // Cleared before the call, so a deferred GetDeeplink made inside the callback keeps its new
    // request.
    auto cb = std::move(pending_);
    pending_ = nullptr;
    cb(deeplinkAnswer);
    return true;
}

}  // namespace platform
