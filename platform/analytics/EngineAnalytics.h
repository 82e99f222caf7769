#pragma once
// The engine vendor's analytics service: user id, data collection started and stopped, and
// custom events with a parameter map. As the real service does, events before data
// collection starts are refused.
#include <map>
#include <memory>
#include <string>

#include "platform/analytics/AnalyticsCall.h"

namespace platform {

class IEngineAnalytics {
public:
    virtual ~IEngineAnalytics() = default;
    virtual void SetUserId(const std::string& userId) = 0;
    virtual void StartDataCollection() = 0;
    virtual void StopDataCollection() = 0;
    virtual void CustomEvent(const std::string& name) = 0;
    virtual void CustomEvent(const std::string& name,
                             const std::map<std::string, AnalyticsValue>& parameters) = 0;
};

class SimulatedEngineAnalytics final : public IEngineAnalytics {
public:
    explicit SimulatedEngineAnalytics(std::shared_ptr<AnalyticsSink> sink)
        : sink_(std::move(sink)) {}
    void SetUserId(const std::string& userId) override;
    void StartDataCollection() override;
    void StopDataCollection() override;
    bool collecting() const { return collecting_; }
    void CustomEvent(const std::string& name) override;
    void CustomEvent(const std::string& name,
                     const std::map<std::string, AnalyticsValue>& parameters) override;
    bool throwOnCustomEvent = false;

private:
    bool Refused(const std::string& name) const;
    std::shared_ptr<AnalyticsSink> sink_;
    bool collecting_ = false;
};

}  // namespace platform
