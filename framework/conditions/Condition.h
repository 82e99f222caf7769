#pragma once
// Show conditions: small predicates the ad manager asks before it shows an ad under a key
// ("may an ad be shown now?"). They read counters and clocks kept elsewhere on every
// evaluation and keep nothing but their parameters. Trees are built with ConditionFactory.
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "framework/core/Calculator.h"
#include "framework/core/SerializableTimeSpan.h"

namespace zk {

class Condition {
public:
    virtual ~Condition() = default;
    virtual bool IsSatisfied() const = 0;
    // The type name unless a class says otherwise.
    virtual std::string ToString() const;
    virtual std::string TypeName() const = 0;
};
using ConditionPtr = std::shared_ptr<Condition>;

class SatisfiedCondition final : public Condition {
public:
    bool IsSatisfied() const override { return true; }
    std::string TypeName() const override { return "SatisfiedCondition"; }
};

class NonSatisfiedCondition final : public Condition {
public:
    bool IsSatisfied() const override { return false; }
    std::string TypeName() const override { return "NonSatisfiedCondition"; }
};

class WrappedCondition final : public Condition {
public:
    explicit WrappedCondition(std::function<bool()> func) : func(std::move(func)) {}
    // An empty callback is never satisfied.
    bool IsSatisfied() const override { return func && func(); }
    std::string TypeName() const override { return "WrappedCondition"; }

private:
    std::function<bool()> func;
};

class NotCondition final : public Condition {
public:
    // No condition: wraps a satisfied one, so the result is never satisfied.
    explicit NotCondition(ConditionPtr condition);
    bool IsSatisfied() const override { return !condition->IsSatisfied(); }
    std::string ToString() const override;
    std::string TypeName() const override { return "NotCondition"; }

private:
    ConditionPtr condition;
};

// All: every listed condition (an empty list is satisfied), stopping at the first that
// is not. Empty entries are dropped at construction.
class AllCondition final : public Condition {
public:
    explicit AllCondition(const std::vector<ConditionPtr>& conditions);
    bool IsSatisfied() const override;
    std::string ToString() const override;
    std::string TypeName() const override { return "AllCondition"; }

private:
    std::vector<ConditionPtr> conditions;
};

// Any: at least one listed condition (an empty list is not), stopping at the first that is.
class AnyCondition final : public Condition {
public:
    explicit AnyCondition(const std::vector<ConditionPtr>& conditions);
    bool IsSatisfied() const override;
    std::string ToString() const override;
    std::string TypeName() const override { return "AnyCondition"; }

private:
    std::vector<ConditionPtr> conditions;
};

// Satisfied with probability rate (clamped to [0, 1]); rate 0 never draws.
class ProbabilityCondition final : public Condition {
public:
    explicit ProbabilityCondition(float rate);
    bool IsSatisfied() const override;
    std::string ToString() const override;
    std::string TypeName() const override { return "ProbabilityCondition"; }
    float Rate() const { return rate; }

private:
    float rate = 0;
};

// Compares a count (measured value, compare, threshold).
class CountCondition : public Condition {
public:
    CountCondition(int count, Calculator::CompareOperation compare) : count(count), compare(compare) {}
    bool IsSatisfied() const override { return Calculator::Calculate(Measure(), compare, count); }
    std::string ToString() const override;

protected:
    virtual int Measure() const = 0;

private:
    int count = 0;
    Calculator::CompareOperation compare = Calculator::CompareOperation::LessThanOrEqualTo;
};

class PlayCountFromInstallCondition final : public CountCondition {
public:
    using CountCondition::CountCondition;
    std::string TypeName() const override { return "PlayCountFromInstallCondition"; }

protected:
    int Measure() const override;
};

class PlayCountFromOpenCondition final : public CountCondition {
public:
    using CountCondition::CountCondition;
    std::string TypeName() const override { return "PlayCountFromOpenCondition"; }

protected:
    int Measure() const override;
};

class PlayCountFromLastInterstitialAdCondition final : public CountCondition {
public:
    using CountCondition::CountCondition;
    std::string TypeName() const override { return "PlayCountFromLastInterstitialAdCondition"; }

protected:
    int Measure() const override;
};

// Compares a duration (measured value, compare, span).
class IntervalCondition : public Condition {
public:
    IntervalCondition(SerializableTimeSpan span, Calculator::CompareOperation compare)
        : span(span), compare(compare) {}
    bool IsSatisfied() const override;
    std::string ToString() const override;

protected:
    virtual TimeSpan Measure() const = 0;
    SerializableTimeSpan span;
    Calculator::CompareOperation compare = Calculator::CompareOperation::LessThanOrEqualTo;
};

class IntervalFromInstallCondition final : public IntervalCondition {
public:
    using IntervalCondition::IntervalCondition;
    std::string TypeName() const override { return "IntervalFromInstallCondition"; }

protected:
    TimeSpan Measure() const override;
};

// Game-clock seconds since the application started (it follows the time scale), compared
// as floats.
class IntervalFromOpenCondition final : public IntervalCondition {
public:
    using IntervalCondition::IntervalCondition;
    bool IsSatisfied() const override;
    std::string TypeName() const override { return "IntervalFromOpenCondition"; }

protected:
    TimeSpan Measure() const override;
};

class IntervalFromLastInterstitialAdCondition final : public IntervalCondition {
public:
    using IntervalCondition::IntervalCondition;
    std::string TypeName() const override { return "IntervalFromLastInterstitialAdCondition"; }

protected:
    TimeSpan Measure() const override;
};

class IntervalFromLastRewardAdSuccessCondition final : public IntervalCondition {
public:
    using IntervalCondition::IntervalCondition;
    std::string TypeName() const override { return "IntervalFromLastRewardAdSuccessCondition"; }

protected:
    TimeSpan Measure() const override;
};

class ConditionFactory {
public:
    using Compare = Calculator::CompareOperation;
    static ConditionPtr Satisfied();
    static ConditionPtr NonSatisfied();
    static ConditionPtr All(std::vector<ConditionPtr> conditions = {});
    static ConditionPtr Any(std::vector<ConditionPtr> conditions = {});
    static ConditionPtr Not(ConditionPtr condition);
    static ConditionPtr Probability(float rate);
    static ConditionPtr PlayCountFromInstall(int count, Compare compare);
    static ConditionPtr PlayCountFromOpen(int count, Compare compare);
    static ConditionPtr PlayCountFromLastInterstitialAd(int count, Compare compare);
    static ConditionPtr IntervalFromInstall(SerializableTimeSpan span, Compare compare);
    static ConditionPtr IntervalFromInstall(float seconds, Compare compare);
    static ConditionPtr IntervalFromOpen(SerializableTimeSpan span, Compare compare);
    static ConditionPtr IntervalFromOpen(float seconds, Compare compare);
    static ConditionPtr IntervalFromLastInterstitialAd(SerializableTimeSpan span, Compare compare);
    static ConditionPtr IntervalFromLastInterstitialAd(float seconds, Compare compare);
    static ConditionPtr IntervalFromLastRewardAdSuccess(SerializableTimeSpan span, Compare compare);
    static ConditionPtr IntervalFromLastRewardAdSuccess(float seconds, Compare compare);
    static ConditionPtr Wrapped(std::function<bool()> func);

    // A tree written in content: an object whose "kind" names a factory operation ("All",
    // "Any", "Not", "Satisfied", "NonSatisfied", "Probability", "PlayCountFromOpen", ...,
    // "IntervalFromLastRewardAdSuccess"); All and Any list theirs in "conditions", Not holds
    // one in "condition", Probability has "rate", the counts "count", the intervals "span"
    // (a duration text such as "30 s") or "seconds"; "compare" is a mark ("<=", ">=", ...)
    // and defaults to "<=". Null and the reason, naming where, for anything else.
    static ConditionPtr FromJson(const engine::Json& tree, std::string* error);
};

class DefaultConditionFactory {
public:
    // At least 10 s since the last interstitial closed and since the last rewarded ad that
    // paid its reward.
    static ConditionPtr CreateDefaultConditionToShowInterstitalAds();
};

}  // namespace zk
