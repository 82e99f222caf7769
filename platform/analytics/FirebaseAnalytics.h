#pragma once
// Firebase Analytics as the game uses it: collection switch, the asynchronous dependency
// check, user id and properties, and events with typed parameters (64-bit integer, double
// or text). The standard event and parameter names are the service's published ones.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/analytics/AnalyticsCall.h"

namespace platform {

struct FirebaseNames {
    static constexpr const char* EventTutorialBegin = "tutorial_begin";
    static constexpr const char* EventTutorialComplete = "tutorial_complete";
    static constexpr const char* EventPostScore = "post_score";
    static constexpr const char* EventUnlockAchievement = "unlock_achievement";
    static constexpr const char* ParameterSuccess = "success";
    static constexpr const char* ParameterScore = "score";
    static constexpr const char* ParameterAchievementId = "achievement_id";
    static constexpr const char* ParameterLevelName = "level_name";
    static constexpr const char* ParameterQuantity = "quantity";
};

enum class FirebaseDependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableMissing,
    UnavailableOther
};

struct FirebaseParameter {
    std::string name;
    std::variant<int64_t, double, std::string> value;
};

class IFirebaseAnalytics {
public:
    virtual ~IFirebaseAnalytics() = default;
    virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
    // Answers once; the answer may come later and on another thread.
    virtual void CheckAndFixDependenciesAsync(
        std::function<void(FirebaseDependencyStatus)> done) = 0;
    virtual void SetUserId(const std::string& userId) = 0;
    virtual void SetUserProperty(const std::string& name, const std::string& value) = 0;
    virtual void LogEvent(const std::string& name,
                          const std::vector<FirebaseParameter>& parameters) = 0;
};

// Records every call to a sink. The desktop build uses it over a JsonLinesSink with the
// dependency check answered at once; tests use it as a simulation that can answer late
// (Manual, then CompleteDependencyCheck), answer on its own thread, fail, or throw.
class SimulatedFirebaseAnalytics final : public IFirebaseAnalytics {
public:
    enum class CheckMode { Immediate, Manual, OnOtherThread };
    explicit SimulatedFirebaseAnalytics(std::shared_ptr<AnalyticsSink> sink)
        : sink_(std::move(sink)) {}

    void SetAnalyticsCollectionEnabled(bool enabled) override;
    void CheckAndFixDependenciesAsync(std::function<void(FirebaseDependencyStatus)> done) override;
    void SetUserId(const std::string& userId) override;
    void SetUserProperty(const std::string& name, const std::string& value) override;
    void LogEvent(const std::string& name,
                  const std::vector<FirebaseParameter>& parameters) override;

    // ---- simulation controls ----
    CheckMode checkMode = CheckMode::Immediate;
    FirebaseDependencyStatus checkResult = FirebaseDependencyStatus::Available;
    bool throwOnLogEvent = false;
    // Answers a pending Manual check; false when none is pending.
    bool CompleteDependencyCheck();
    bool collectionEnabled() const { return collection_; }

private:
    std::shared_ptr<AnalyticsSink> sink_;
    std::function<void(FirebaseDependencyStatus)> pending_;
    bool collection_ = true;
};

}  // namespace platform
