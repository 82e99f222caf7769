/*
 * Evaluates show conditions and builds them, either through the factory functions or from a JSON
 * tree. Evaluation starts at the root: combining conditions ask their children, while count and
 * interval conditions measure afresh and hand the value, their mark and their threshold to
 * Calculator. The JSON reader checks an object, reads its children first and then calls the same
 * factory functions, so both routes yield the same kinds of object. The first error ends the read
 * with null and a reason.
 */
#include "framework/conditions/Condition.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/Format.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "framework/conditions/AdShowHistory.h"
#include "framework/user/UserDataManager.h"

namespace zk {

namespace {
// Dropping null entries once, here, lets evaluation and Joined dereference every entry unchecked.
// A list of nothing but nulls becomes an empty one, which satisfies All but not Any.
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
// List order matters: a probability draw or wrapped callback placed after an unsatisfied entry
// does not run at all, so cheap or decisive conditions belong first.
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
    // NaN is the one float value unequal to itself, and clamp cannot bring it into range. Stored
    // as 0, it takes the early exit in IsSatisfied and draws nothing.
    if (r != r) rate = 0;  // NaN: never
}
bool ProbabilityCondition::IsSatisfied() const {
    // The comparison below is inclusive, so without this exit a draw of exactly 0 would satisfy a
    // rate of 0.
    if (rate == 0) return false;
    return engine::Random::Value() <= rate;
}
std::string ProbabilityCondition::ToString() const { return "[ProbabilityCondition" + engine::ToText(rate) + "]"; }

// The text holds the mark and threshold, for example ">=" and 3, but not the concrete type, so use
// TypeName to tell the play-count conditions apart.
std::string CountCondition::ToString() const {
    return "[CountCondition" + Calculator::ToMarkString(compare) + std::to_string(count) + "]";
}
int PlayCountFromInstallCondition::Measure() const { return UserDataManager::Instance().GetTotalGames(); }
int PlayCountFromOpenCondition::Measure() const { return UserDataManager::Instance().GetCurrentGames(); }
// Until an interstitial closes in this process the subtracted number is 0, so 12 total games
// measure as 12. After a close recorded at 12 games, a total of 15 measures as 3.
int PlayCountFromLastInterstitialAdCondition::Measure() const {
    return UserDataManager::Instance().GetTotalGames() - AdShowHistory::Instance().TotalGamesOnLastInterstitial();
}

// The measured value is the left operand: 12 s measured with ">=" against a span of 10 s is
// satisfied.
bool IntervalCondition::IsSatisfied() const { return Calculator::Calculate(Measure(), compare, span.ToTimeSpan()); }
std::string IntervalCondition::ToString() const {
    return "[IntervalCondition" + Calculator::ToMarkString(compare) + span.ToString() + "]";
}
TimeSpan IntervalFromInstallCondition::Measure() const { return UserDataManager::Instance().GetTimeSpanFromInstall(); }
// This override compares seconds directly and bypasses Measure, so a change of clock has to be
// made in both methods.
bool IntervalFromOpenCondition::IsSatisfied() const {
    return Calculator::Calculate(static_cast<float>(engine::Time::time()), compare, span.ToTotalSeconds());
}
// Scales seconds by 1000 and drops the fraction: 2.3456 s gives 2345.
TimeSpan IntervalFromOpenCondition::Measure() const {
    return TimeSpan(static_cast<long long>(engine::Time::time() * 1000.0));
}
// With no interstitial closed yet in this process this is a huge duration, so ">=" thresholds pass
// and "<=" thresholds fail. The reward measure below behaves the same way.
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
// The float overloads only convert seconds to a span and delegate, so both forms build the same
// condition.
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
// Available from code only: the JSON reader has no kind that produces a callback.
ConditionPtr CF::Wrapped(std::function<bool()> f) { return std::make_shared<WrappedCondition>(std::move(f)); }

namespace {
// Deep enough for any tree written by hand; deeper is refused, not recursed into.
constexpr int kMaxTreeDepth = 16;

// Reads one object and, by recursion, its children. The path in at is empty for the root and
// serves only the error text. Null means failure at every level, and a caller passes it up without
// calling fail again, so the message from the innermost failure survives.
ConditionPtr Read(const engine::Json& j, const std::string& at, int depth, std::string& error) {
    using Op = Calculator::CompareOperation;
    // Returns null so that a failing check can record its reason and leave in one statement. The
    // bool helpers below call it just to set the error.
    auto fail = [&](const std::string& why) {
        error = (at.empty() ? std::string("the condition") : at) + ": " + why;
        return ConditionPtr{};
    };
    // The root has depth 0, so 17 nested levels are accepted (depths 0 to 16) and an object at
    // depth 17 is refused before it is examined.
    if (depth > kMaxTreeDepth) return fail("nested deeper than " + std::to_string(kMaxTreeDepth));
    if (!j.is_object()) return fail("expected an object");
    auto kindIt = j.find("kind");
    if (kindIt == j.end() || !kindIt->is_string()) return fail("no \"kind\" text");
    const std::string kind = kindIt->get<std::string>();
    auto member = [&](const char* name) -> const engine::Json* {
        auto it = j.find(name);
        return it == j.end() ? nullptr : &*it;
    };
    // The root has no path, so its kind starts the one its children get, as in
    // All.conditions[0].condition.
    const std::string here = at.empty() ? kind : at;
    // A missing "conditions" counts as an empty list. A null entry in the list is an error here,
    // unlike in the factory functions, which drop it.
    auto list = [&](std::vector<ConditionPtr>& out) {
        const engine::Json* items = member("conditions");
        if (!items) return true;
        if (!items->is_array()) {
            fail("\"conditions\" is not a list");
            return false;
        }
        for (size_t i = 0; i < items->size(); ++i) {
            ConditionPtr c = Read((*items)[i], here + ".conditions[" + std::to_string(i) + "]", depth + 1, error);
            if (!c) return false;
            out.push_back(std::move(c));
        }
        return true;
    };
    Op compare = Op::LessThanOrEqualTo;
    // Checked before the kind is looked at, so a bad mark fails even a kind that makes no use of
    // it, such as Satisfied.
    if (const engine::Json* c = member("compare")) {
        const auto& marks = Calculator::MarkStringListOfCompareOp();
        auto found = c->is_string() ? std::find(marks.begin(), marks.end(), c->get<std::string>()) : marks.end();
        if (found == marks.end()) return fail("\"compare\" is not one of == != > < >= <=");
        // The position in the mark list is taken as the enum value, so that list must stay in the
        // order of CompareOperation.
        compare = static_cast<Op>(found - marks.begin());
    }
    auto count = [&](int& out) {
        const engine::Json* n = member("count");
        // The range is tested before the conversion to int, so 2147483648 is refused instead of
        // being narrowed.
        if (!n || !n->is_number_integer() || *n < INT32_MIN || *n > INT32_MAX) {
            fail("\"count\" is not a whole number");
            return false;
        }
        out = n->get<int>();
        return true;
    };
    // A "span" member takes precedence: if it is present but does not parse, the read fails even
    // when "seconds" is also given.
    auto span = [&](SerializableTimeSpan& out) {
        const engine::Json* text = member("span");
        const engine::Json* seconds = member("seconds");
        if (text && text->is_string() && SerializableTimeSpan::TryParse(text->get<std::string>(), out)) return true;
        if (!text && seconds && seconds->is_number()) {
            out = SerializableTimeSpan::CreateFromTotalSeconds(seconds->get<float>());
            return true;
        }
        fail("needs a \"span\" duration text (such as \"30 s\") or \"seconds\"");
        return false;
    };
    if (kind == "All" || kind == "Any") {
        std::vector<ConditionPtr> items;
        if (!list(items)) return nullptr;
        return kind == "All" ? CF::All(std::move(items)) : CF::Any(std::move(items));
    }
    if (kind == "Not") {
        const engine::Json* inner = member("condition");
        // Not needs its child here, although the factory function itself accepts null.
        if (!inner) return fail("\"condition\" is missing");
        ConditionPtr c = Read(*inner, here + ".condition", depth + 1, error);
        return c ? CF::Not(std::move(c)) : nullptr;
    }
    if (kind == "Satisfied") return CF::Satisfied();
    if (kind == "NonSatisfied") return CF::NonSatisfied();
    if (kind == "Probability") {
        const engine::Json* r = member("rate");
        if (!r || !r->is_number()) return fail("\"rate\" is not a number");
        return CF::Probability(r->get<float>());
    }
    using CountMaker = ConditionPtr (*)(int, Op);
    using SpanMaker = ConditionPtr (*)(SerializableTimeSpan, Op);
    const std::pair<const char*, CountMaker> counts[] = {{"PlayCountFromInstall", &CF::PlayCountFromInstall},
                                                         {"PlayCountFromOpen", &CF::PlayCountFromOpen},
                                                         {"PlayCountFromLastInterstitialAd", &CF::PlayCountFromLastInterstitialAd}};
    // The SpanMaker type picks the span overload of each function over the one taking float
    // seconds. A new interval kind needs only a row here.
    const std::pair<const char*, SpanMaker> spans[] = {{"IntervalFromInstall", &CF::IntervalFromInstall},
                                                       {"IntervalFromOpen", &CF::IntervalFromOpen},
                                                       {"IntervalFromLastInterstitialAd", &CF::IntervalFromLastInterstitialAd},
                                                       {"IntervalFromLastRewardAdSuccess", &CF::IntervalFromLastRewardAdSuccess}};
    for (const auto& [name, make] : counts) {
        if (kind != name) continue;
        int n = 0;
        return count(n) ? make(n, compare) : nullptr;
    }
    for (const auto& [name, make] : spans) {
        if (kind != name) continue;
        SerializableTimeSpan s;
        return span(s) ? make(s, compare) : nullptr;
    }
    return fail("unknown kind \"" + kind + "\"");
}
}  // namespace

// The caller's error string is written only on failure and may be null; after a success it keeps
// its earlier content.
ConditionPtr CF::FromJson(const engine::Json& tree, std::string* error) {
    std::string why;
    ConditionPtr c = Read(tree, "", 0, why);
    if (!c && error) *error = why;
    return c;
}

// Before any ad in this process both measures are huge, so the result is satisfied. An
// interstitial closed 4 s ago fails the first test, and the reward is then not consulted.
ConditionPtr DefaultConditionFactory::CreateDefaultConditionToShowInterstitalAds() {
    using Op = Calculator::CompareOperation;
    return CF::All({CF::IntervalFromLastInterstitialAd(SerializableTimeSpan::CreateFromTotalSeconds(10),
                                                       Op::GreaterThanOrEqualTo),
                    CF::IntervalFromLastRewardAdSuccess(SerializableTimeSpan::CreateFromTotalSeconds(10),
                                                        Op::GreaterThanOrEqualTo)});
}

}  // namespace zk
