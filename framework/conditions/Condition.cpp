#include "framework/conditions/Condition.h"

#include <algorithm>

#include "engine/core/Format.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "framework/conditions/AdShowHistory.h"
#include "framework/user/UserDataManager.h"

namespace zk {

namespace {
std::vector<ConditionPtr> WithoutEmpty(const std::vector<ConditionPtr>& in) {
    std::vector<ConditionPtr> out;
    for (const auto& c : in)
        if (c) out.push_back(c);
    return out;
}
std::string Joined(const std::vector<ConditionPtr>& list) {
    std::string s;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) s += ",";
        s += list[i]->ToString();
    }
    return s;
}
}  // namespace

std::string Condition::ToString() const { return TypeName(); }

NotCondition::NotCondition(ConditionPtr c)
    : condition(c ? std::move(c) : std::make_shared<SatisfiedCondition>()) {}
std::string NotCondition::ToString() const { return "[NotCondition" + condition->ToString() + "]"; }

AllCondition::AllCondition(const std::vector<ConditionPtr>& c) : conditions(WithoutEmpty(c)) {}
bool AllCondition::IsSatisfied() const {
    for (const auto& c : conditions)
        if (!c->IsSatisfied()) return false;
    return true;
}
std::string AllCondition::ToString() const { return "[AllCondition(" + Joined(conditions) + ")]"; }

AnyCondition::AnyCondition(const std::vector<ConditionPtr>& c) : conditions(WithoutEmpty(c)) {}
bool AnyCondition::IsSatisfied() const {
    for (const auto& c : conditions)
        if (c->IsSatisfied()) return true;
    return false;
}
std::string AnyCondition::ToString() const { return "[AnyCondition(" + Joined(conditions) + ")]"; }

ProbabilityCondition::ProbabilityCondition(float r) : rate(std::clamp(r, 0.0f, 1.0f)) {
    if (r != r) rate = 0;  // NaN: never
}
bool ProbabilityCondition::IsSatisfied() const {
    if (rate == 0) return false;
    return engine::Random::Value() <= rate;
}
std::string ProbabilityCondition::ToString() const { return "[ProbabilityCondition" + engine::ToText(rate) + "]"; }

std::string CountCondition::ToString() const {
    return "[CountCondition" + Calculator::ToMarkString(compare) + std::to_string(count) + "]";
}
int PlayCountFromInstallCondition::Measure() const { return UserDataManager::Instance().GetTotalGames(); }
int PlayCountFromOpenCondition::Measure() const { return UserDataManager::Instance().GetCurrentGames(); }
int PlayCountFromLastInterstitialAdCondition::Measure() const {
    return UserDataManager::Instance().GetTotalGames() - AdShowHistory::Instance().TotalGamesOnLastInterstitial();
}

bool IntervalCondition::IsSatisfied() const { return Calculator::Calculate(Measure(), compare, span.ToTimeSpan()); }
std::string IntervalCondition::ToString() const {
    return "[IntervalCondition" + Calculator::ToMarkString(compare) + span.ToString() + "]";
}
TimeSpan IntervalFromInstallCondition::Measure() const { return UserDataManager::Instance().GetTimeSpanFromInstall(); }
bool IntervalFromOpenCondition::IsSatisfied() const {
    return Calculator::Calculate(static_cast<float>(engine::Time::time()), compare, span.ToTotalSeconds());
}
TimeSpan IntervalFromOpenCondition::Measure() const {
    return TimeSpan(static_cast<long long>(engine::Time::time() * 1000.0));
}
TimeSpan IntervalFromLastInterstitialAdCondition::Measure() const {
    return AdShowHistory::Instance().SinceLastInterstitial();
}
TimeSpan IntervalFromLastRewardAdSuccessCondition::Measure() const {
    return AdShowHistory::Instance().SinceLastRewardSuccess();
}

using CF = ConditionFactory;
ConditionPtr CF::Satisfied() { return std::make_shared<SatisfiedCondition>(); }
ConditionPtr CF::NonSatisfied() { return std::make_shared<NonSatisfiedCondition>(); }
ConditionPtr CF::All(std::vector<ConditionPtr> c) { return std::make_shared<AllCondition>(c); }
ConditionPtr CF::Any(std::vector<ConditionPtr> c) { return std::make_shared<AnyCondition>(c); }
ConditionPtr CF::Not(ConditionPtr c) { return std::make_shared<NotCondition>(std::move(c)); }
ConditionPtr CF::Probability(float rate) { return std::make_shared<ProbabilityCondition>(rate); }
ConditionPtr CF::PlayCountFromInstall(int n, Compare c) { return std::make_shared<PlayCountFromInstallCondition>(n, c); }
ConditionPtr CF::PlayCountFromOpen(int n, Compare c) { return std::make_shared<PlayCountFromOpenCondition>(n, c); }
ConditionPtr CF::PlayCountFromLastInterstitialAd(int n, Compare c) {
    return std::make_shared<PlayCountFromLastInterstitialAdCondition>(n, c);
}
ConditionPtr CF::IntervalFromInstall(SerializableTimeSpan s, Compare c) {
    return std::make_shared<IntervalFromInstallCondition>(s, c);
}
ConditionPtr CF::IntervalFromInstall(float seconds, Compare c) {
    return IntervalFromInstall(SerializableTimeSpan::CreateFromTotalSeconds(seconds), c);
}
ConditionPtr CF::IntervalFromOpen(SerializableTimeSpan s, Compare c) {
    return std::make_shared<IntervalFromOpenCondition>(s, c);
}
ConditionPtr CF::IntervalFromOpen(float seconds, Compare c) {
    return IntervalFromOpen(SerializableTimeSpan::CreateFromTotalSeconds(seconds), c);
}
ConditionPtr CF::IntervalFromLastInterstitialAd(SerializableTimeSpan s, Compare c) {
    return std::make_shared<IntervalFromLastInterstitialAdCondition>(s, c);
}
ConditionPtr CF::IntervalFromLastInterstitialAd(float seconds, Compare c) {
    return IntervalFromLastInterstitialAd(SerializableTimeSpan::CreateFromTotalSeconds(seconds), c);
}
ConditionPtr CF::IntervalFromLastRewardAdSuccess(SerializableTimeSpan s, Compare c) {
    return std::make_shared<IntervalFromLastRewardAdSuccessCondition>(s, c);
}
ConditionPtr CF::IntervalFromLastRewardAdSuccess(float seconds, Compare c) {
    return IntervalFromLastRewardAdSuccess(SerializableTimeSpan::CreateFromTotalSeconds(seconds), c);
}
ConditionPtr CF::Wrapped(std::function<bool()> f) { return std::make_shared<WrappedCondition>(std::move(f)); }

ConditionPtr DefaultConditionFactory::CreateDefaultConditionToShowInterstitalAds() {
    using Op = Calculator::CompareOperation;
    return CF::All({CF::IntervalFromLastInterstitialAd(SerializableTimeSpan::CreateFromTotalSeconds(10),
                                                       Op::GreaterThanOrEqualTo),
                    CF::IntervalFromLastRewardAdSuccess(SerializableTimeSpan::CreateFromTotalSeconds(10),
                                                        Op::GreaterThanOrEqualTo)});
}

}  // namespace zk
