/*
 * Writes each client call to the sink; one object is both factory and client, so GetInstance
 * returns itself for any key. Requests for an instance are counted but not recorded. A deep-link
 * request is recorded first, then answered from deeplinkAnswer at once or, with deferDeeplink set,
 * when AnswerDeeplink is called.
 */
#include "platform/analytics/Tenjin.h"

#include <stdexcept>

namespace platform {

ITenjinClient& RecordingTenjin::GetInstance(const std::string& apiKey) {
    apiKey_ = apiKey;
    ++instanceRequests_;
    return *this;
}

void RecordingTenjin::Simple(const char* op, std::string name) {
    AnalyticsCall c;
    c.service = "tenjin";
    c.operation = op;
    c.name = std::move(name);
    sink_->Record(c);
}

void RecordingTenjin::OptIn() { Simple("OptIn"); }
void RecordingTenjin::OptOut() { Simple("OptOut"); }
void RecordingTenjin::Connect() { Simple("Connect"); }

void RecordingTenjin::SendEvent(const std::string& name) {
    if (throwOnSendEvent) throw std::runtime_error("simulated Tenjin failure");
    Simple("SendEvent", name);
}

void RecordingTenjin::SendEvent(const std::string& name, const std::string& value) {
    if (throwOnSendEvent) throw std::runtime_error("simulated Tenjin failure");
    AnalyticsCall c;
    c.service = "tenjin";
    c.operation = "SendEvent";
    c.name = name;
    c.params.emplace();
    c.params->emplace_back("value", value);
    sink_->Record(c);
}

void RecordingTenjin::GetDeeplink(
    std::function<void(std::map<std::string, std::string>)> callback) {
    Simple("GetDeeplink");
    pending_ = std::move(callback);
    if (!deferDeeplink) AnswerDeeplink();
}

bool RecordingTenjin::AnswerDeeplink() {
    if (!pending_) return false;
    auto cb = std::move(pending_);
    // Cleared before the call so that cb may ask for another deep link, and a repeated answer
    // finds nothing and returns false.
    pending_ = nullptr;
    cb(deeplinkAnswer);
    return true;
}

}  // namespace platform
