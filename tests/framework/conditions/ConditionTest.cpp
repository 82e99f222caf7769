/*
 * Checks the condition objects made by ConditionFactory: how they combine, draw by probability,
 * compare elapsed time and describe themselves as text. A condition is evaluated at each
 * IsSatisfied call, and a list asks its children in order until one settles the result. The tests
 * steer the outcome through the host's frames for time and through the seed of the engine's random
 * source.
 */
#include "framework/conditions/Condition.h"

#include "engine/core/Random.h"
#include "tests/support/EngineTest.h"

namespace zk {
namespace {

using CF = ConditionFactory;
using Op = Calculator::CompareOperation;

class ConditionTest : public engine::testing::EngineTest {};

struct TreeCase {
    const char* name;
    ConditionPtr condition;
    bool satisfied;
};

TEST_F(ConditionTest, CombinatorsAndProbabilitiesFollowTheirRules) {
    const auto yes = CF::Satisfied();
    const auto no = CF::NonSatisfied();
    // An empty list gives the neutral value, true for All and false for Any. Null entries are
    // skipped rather than counted as unmet, yet Not(nullptr) is not met.
    const TreeCase cases[] = {
        {"All() of nothing", CF::All(), true},
        {"Any() of nothing", CF::Any(), false},
        {"All(null, yes) like All(yes)", CF::All({nullptr, yes}), true},
        {"All(null, no) like All(no)", CF::All({nullptr, no}), false},
        {"Any(no, null, yes)", CF::Any({no, nullptr, yes}), true},
        {"Not(null) never", CF::Not(nullptr), false},
        {"Not(no)", CF::Not(no), true},
        {"Probability(1.5) as 1", CF::Probability(1.5f), true},
        {"Probability(1)", CF::Probability(1), true},
        {"Probability(0)", CF::Probability(0), false},
        {"Probability(-2)", CF::Probability(-2), false},
        {"Wrapped(true)", CF::Wrapped([] { return true; }), true},
        {"Wrapped(empty)", CF::Wrapped(nullptr), false},
    };
    for (const auto& c : cases) {
        // Probabilities are drawn: every draw of 50 must agree.
        for (int i = 0; i < 50; ++i) ASSERT_EQ(c.condition->IsSatisfied(), c.satisfied) << c.name;
    }
}

TEST_F(ConditionTest, ListsStopAtTheFirstDecidingConditionAndIgnoreLaterChangesToTheArgument) {
    int evaluated = 0;
    // v is copied because it is gone when the condition is evaluated; the counter is taken by
    // reference and must outlive the conditions.
    auto counted = [&](bool v) { return CF::Wrapped([&evaluated, v] { ++evaluated; return v; }); };
    std::vector<ConditionPtr> list{counted(false), counted(true)};
    auto all = CF::All(list);
    // All must hold its own copy: emptied along with the argument it would be satisfied, as All()
    // of nothing is.
    list.clear();
    EXPECT_FALSE(all->IsSatisfied());
    EXPECT_EQ(evaluated, 1);
    evaluated = 0;
    EXPECT_TRUE(CF::Any({counted(true), counted(false)})->IsSatisfied());
    EXPECT_EQ(evaluated, 1);
}

TEST_F(ConditionTest, AHalfProbabilityIsSometimesMetAndDrawsFromTheEngineSource) {
    // The seed makes the run repeatable. 200 draws at 0.5 give about 100 hits with a standard
    // deviation near 7, so the limits 60 and 140 lie more than five deviations out.
    engine::Random::Seed(7);
    auto half = CF::Probability(0.5f);
    int met = 0;
    for (int i = 0; i < 200; ++i) met += half->IsSatisfied();
    EXPECT_GT(met, 60);
    EXPECT_LT(met, 140);
}

TEST_F(ConditionTest, TextForms) {
    EXPECT_EQ(DefaultConditionFactory::CreateDefaultConditionToShowInterstitalAds()->ToString(),
              "[AllCondition([IntervalCondition>=10Seconds],[IntervalCondition>=10Seconds])]");
    EXPECT_EQ(CF::Any({CF::PlayCountFromInstall(3, Op::LessThanOrEqualTo), CF::Not(CF::Probability(0.25f))})->ToString(),
              "[AnyCondition([CountCondition<=3],[NotCondition[ProbabilityCondition0.25]])]");
    EXPECT_EQ(CF::Satisfied()->ToString(), "SatisfiedCondition");
    EXPECT_EQ(CF::Wrapped(nullptr)->ToString(), "WrappedCondition");
}

TEST_F(ConditionTest, IntervalFromOpenComparesTheGameClock) {
    auto after = CF::IntervalFromOpen(2.0f, Op::GreaterThanOrEqualTo);
    EXPECT_FALSE(after->IsSatisfied());
    // Slightly more than the 2 seconds asked for, so rounding in the frame steps cannot leave the
    // clock just below the limit.
    host->RunSeconds(2.05);
    EXPECT_TRUE(after->IsSatisfied());
}

}  // namespace
}  // namespace zk
