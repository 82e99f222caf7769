#pragma once
// The Tenjin attribution SDK as the game uses it: a client per API key, opt in or out,
// connect, events (a name, or a name and one text value) and the deferred deep link.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/analytics/AnalyticsCall.h"

namespace platform {

class ITenjinClient {
public:
    virtual ~ITenjinClient() = default;
    virtual void OptIn() = 0;
    virtual void OptOut() = 0;
    virtual void Connect() = 0;
    virtual void SendEvent(const std::string& name) = 0;
    virtual void SendEvent(const std::string& name, const std::string& value) = 0;
    // The answer may come later, on the SDK's thread.
    virtual void GetDeeplink(std::function<void(std::map<std::string, std::string>)> callback) = 0;
};

class ITenjin {
public:
    virtual ~ITenjin() = default;
    virtual ITenjinClient& GetInstance(const std::string& apiKey) = 0;
};

// Records every call to a sink (the API key itself is never recorded). As the real SDK does,
// events before Connect are refused. As a simulation the deep-link answer is configurable and
// can be held back until AnswerDeeplink().
class SimulatedTenjin final : public ITenjin, public ITenjinClient {
public:
    explicit SimulatedTenjin(std::shared_ptr<AnalyticsSink> sink) : sink_(std::move(sink)) {}
    ITenjinClient& GetInstance(const std::string& apiKey) override;
    void OptIn() override;
    void OptOut() override;
    void Connect() override;
    void SendEvent(const std::string& name) override;
    void SendEvent(const std::string& name, const std::string& value) override;
    void GetDeeplink(std::function<void(std::map<std::string, std::string>)> callback) override;

    std::map<std::string, std::string> deeplinkAnswer;  // the desktop answers an empty map
    bool deferDeeplink = false;
    bool throwOnSendEvent = false;
    bool AnswerDeeplink();
    int instanceRequests() const { return instanceRequests_; }
    const std::string& lastApiKey() const { return apiKey_; }

private:
    void Simple(const char* op, std::string name = {});
    bool Refused(const std::string& name) const;
    bool connected_ = false;
    std::shared_ptr<AnalyticsSink> sink_;
    std::function<void(std::map<std::string, std::string>)> pending_;
    std::string apiKey_;
    int instanceRequests_ = 0;
};

}  // namespace platform
