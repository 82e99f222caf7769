#pragma once
// The engine vendor's analytics service: user id and custom events with a parameter map.
#include <map>
#include <memory>
#include <string>

#include "platform/analytics/AnalyticsCall.h"

namespace platform {

class IEngineAnalytics {
public:
    virtual ~IEngineAnalytics() = default;
    virtual void SetUserId(const std::string& userId) = 0;
    virtual void CustomEvent(const std::string& name) = 0;
    virtual void CustomEvent(const std::string& name,
                             const std::map<std::string, AnalyticsValue>& parameters) = 0;
};

class SimulatedEngineAnalytics final : public IEngineAnalytics {
public:
    explicit SimulatedEngineAnalytics(std::shared_ptr<AnalyticsSink> sink)
        : sink_(std::move(sink)) {}
    void SetUserId(const std::string& userId) override;
    void CustomEvent(const std::string& name) override;
    void CustomEvent(const std::string& name,
                     const std::map<std::string, AnalyticsValue>& parameters) override;
    bool throwOnCustomEvent = false;

private:
    std::shared_ptr<AnalyticsSink> sink_;
};

}  // namespace platform
