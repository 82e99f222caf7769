#pragma once
// The Facebook SDK as the game uses it: initialisation with a completion callback, app
// activation, the configured app ids, and app events with an optional value to sum and an
// optional parameter map.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/analytics/AnalyticsCall.h"

namespace platform {

class IFacebookSdk {
public:
    virtual ~IFacebookSdk() = default;
    virtual void Init(std::function<void()> onInitComplete) = 0;
    virtual bool IsInitialized() const = 0;
    virtual void ActivateApp() = 0;
    // The app ids configured for the build (FacebookSettings) and the one in use.
    virtual std::vector<std::string> AppIds() const = 0;
    virtual std::string AppId() const = 0;
    virtual void LogAppEvent(
        const std::string& name, std::optional<float> valueToSum,
        const std::optional<std::map<std::string, AnalyticsValue>>& parameters) = 0;
};

// Records every call to a sink. The app ids come from the constructor; the desktop build
// reads them from the settings asset "Settings/FacebookSettings" ({"appIds": [...]}).
// As a simulation, initialisation can be held back (deferInit) and completed later. As the
// real SDK does, app activation and events before initialisation has completed are refused.
class SimulatedFacebookSdk final : public IFacebookSdk {
public:
    SimulatedFacebookSdk(std::shared_ptr<AnalyticsSink> sink, std::vector<std::string> appIds)
        : sink_(std::move(sink)), appIds_(std::move(appIds)) {}
    static std::vector<std::string> AppIdsFromSettings();

    void Init(std::function<void()> onInitComplete) override;
    bool IsInitialized() const override { return initialized_; }
    void ActivateApp() override;
    std::vector<std::string> AppIds() const override { return appIds_; }
    std::string AppId() const override { return appIds_.empty() ? std::string() : appIds_.front(); }
    void LogAppEvent(
        const std::string& name, std::optional<float> valueToSum,
        const std::optional<std::map<std::string, AnalyticsValue>>& parameters) override;

    bool deferInit = false;
    bool throwOnLogAppEvent = false;
    bool CompleteInit();

private:
    std::shared_ptr<AnalyticsSink> sink_;
    std::vector<std::string> appIds_;
    std::function<void()> pending_;
    bool initialized_ = false;
};

}  // namespace platform
