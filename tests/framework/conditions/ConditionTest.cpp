/*
 * Pins down how conditions are evaluated, printed and read from JSON. Trees come either from the
 * factory or from FromJson, and are then asked IsSatisfied or compared through ToString, which
 * lets one string check a whole tree's shape. Interval conditions depend on the engine clock and
 * probabilities on the engine's random source, so those tests drive the host or seed the
 * generator.
 */
#include "framework/conditions/Condition.h"

#include "engine/content/Resources.h"
#include "engine/core/Random.h"
#include "tests/support/EngineTest.h"

namespace zk {
namespace {

using CF = ConditionFactory;
using Op = Calculator::CompareOperation;

class ConditionTest : public engine::testing::EngineTest {};

// One tree with its fixed expected answer; the name is printed when a draw disagrees.
struct TreeCase {
    const char* name;
    ConditionPtr condition;
    bool satisfied;
};

TEST_F(ConditionTest, CombinatorsAndProbabilitiesFollowTheirRules) {
    const auto yes = CF::Satisfied();
    const auto no = CF::NonSatisfied();
    // Null children are skipped, so they neither satisfy nor block a list. An empty All is met and
    // an empty Any is not. Not(null) is unmet instead of being the opposite of a missing
    // condition, and an empty function is unmet too. Rates outside 0 to 1 act like the nearest
    // end: 1.5 is always met, -2 never.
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
    // Each condition bumps the shared counter when evaluated, which reveals how many children a
    // list actually asked.
    auto counted = [&](bool v) { return CF::Wrapped([&evaluated, v] { ++evaluated; return v; }); };
    std::vector<ConditionPtr> list{counted(false), counted(true)};
    auto all = CF::All(list);
    // Clearing the source list before evaluation shows that the condition keeps its own children.
    list.clear();
    EXPECT_FALSE(all->IsSatisfied());
    // The first child is false and settles All, so the second is not asked. Any stops likewise at
    // its first true child.
    EXPECT_EQ(evaluated, 1);
    evaluated = 0;
    EXPECT_TRUE(CF::Any({counted(true), counted(false)})->IsSatisfied());
    EXPECT_EQ(evaluated, 1);
}

TEST_F(ConditionTest, AHalfProbabilityIsSometimesMetAndDrawsFromTheEngineSource) {
    // The fixed seed makes the run repeatable as long as draws come from the engine source. With
    // 200 draws at 0.5 about 100 are met, with a standard deviation near 7, so the bounds of 60
    // and 140 leave more than five deviations on either side.
    engine::Random::Seed(7);
    auto half = CF::Probability(0.5f);
    int met = 0;
    for (int i = 0; i < 200; ++i) met += half->IsSatisfied();
    EXPECT_GT(met, 60);
    EXPECT_LT(met, 140);
}

TEST_F(ConditionTest, TextForms) {
    // Both intervals print alike because the text gives the comparison and length but not the
    // event measured from. Equal text therefore does not prove equal conditions.
    EXPECT_EQ(DefaultConditionFactory::CreateDefaultConditionToShowInterstitalAds()->ToString(),
              "[AllCondition([IntervalCondition>=10Seconds],[IntervalCondition>=10Seconds])]");
    EXPECT_EQ(CF::Any({CF::PlayCountFromInstall(3, Op::LessThanOrEqualTo), CF::Not(CF::Probability(0.25f))})->ToString(),
              "[AnyCondition([CountCondition<=3],[NotCondition[ProbabilityCondition0.25]])]");
    EXPECT_EQ(CF::Satisfied()->ToString(), "SatisfiedCondition");
    EXPECT_EQ(CF::Wrapped(nullptr)->ToString(), "WrappedCondition");
}

// Trees written in content read as the factory builds them; anything else is refused by place.
TEST_F(ConditionTest, TreesReadFromJsonAreTheFactorysAndBadOnesSayWhere) {
    struct Case {
        const char* json;
        const char* text;  // the tree's text form, or empty when refused
        const char* says;  // part of the reason when refused
    };
    // Omitted fields have defaults: All without a list is an empty All, and an interval without
    // "compare" reads as <=. The count 99999999999 is whole but beyond a 32-bit int, and is
    // refused. Errors give the path with indexes from zero, so All.conditions[1] is the second
    // child.
    const Case cases[] = {
        {R"({"kind":"All","conditions":[{"kind":"PlayCountFromOpen","count":3,"compare":">="},
             {"kind":"IntervalFromLastInterstitialAd","span":"30 s","compare":">="}]})",
         "[AllCondition([CountCondition>=3],[IntervalCondition>=30Seconds])]", ""},
        {R"({"kind":"Any","conditions":[{"kind":"Not","condition":{"kind":"Probability","rate":0.25}},
             {"kind":"IntervalFromOpen","seconds":5}]})",
         "[AnyCondition([NotCondition[ProbabilityCondition0.25]],[IntervalCondition<=5Seconds])]", ""},
        {R"({"kind":"All"})", "[AllCondition()]", ""},
        {R"({"kind":"Satisfied"})", "SatisfiedCondition", ""},
        {R"([1])", "", "expected an object"},
        {R"({"count":3})", "", "no \"kind\""},
        {R"({"kind":"Sometimes"})", "", "unknown kind \"Sometimes\""},
        {R"({"kind":"PlayCountFromOpen","count":2.5})", "", "\"count\" is not a whole number"},
        {R"({"kind":"PlayCountFromOpen","count":99999999999})", "", "\"count\""},
        {R"({"kind":"PlayCountFromOpen","count":3,"compare":"=>"})", "", "\"compare\""},
        {R"({"kind":"IntervalFromInstall","span":"soon"})", "", "\"span\""},
        {R"({"kind":"All","conditions":[{"kind":"Satisfied"},{"kind":"Not"}]})", "",
         "All.conditions[1]: \"condition\" is missing"},
        {R"({"kind":"Any","conditions":{"kind":"Satisfied"}})", "", "not a list"},
    };
    for (const Case& c : cases) {
        std::string error;
        ConditionPtr tree = CF::FromJson(engine::Json::parse(c.json), &error);
        // An empty expected text marks a case that must be refused; then the tree is null and the
        // error has to contain the given part.
        if (*c.text) {
            ASSERT_NE(tree, nullptr) << c.json << ": " << error;
            EXPECT_EQ(tree->ToString(), c.text);
        } else {
            EXPECT_EQ(tree, nullptr) << c.json;
            EXPECT_NE(error.find(c.says), std::string::npos) << c.json << ": " << error;
        }
    }
    // A tree nested past any hand-written depth is refused, not recursed into without end.
    engine::Json deep = {{"kind", "Satisfied"}};
    // Each pass wraps the previous tree in another Not, giving 100 of them around one Satisfied.
    // Every level is valid by itself, so only the depth can cause the refusal.
    for (int i = 0; i < 100; ++i) deep = {{"kind", "Not"}, {"condition", deep}};
    std::string error;
    EXPECT_EQ(CF::FromJson(deep, &error), nullptr);
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
}

// The game's own interstitial pacing: from the third game of a launch, 30 s apart.
TEST_F(ConditionTest, TheGamesInterstitialConditionIsReadFromItsContent) {
    auto tree = engine::Resources::LoadJson("Ads/InterstitialShowCondition");
    // Stops the test here if the content is absent, since the optional is dereferenced below.
    ASSERT_TRUE(tree.has_value());
    std::string error;
    ConditionPtr c = CF::FromJson(*tree, &error);
    ASSERT_NE(c, nullptr) << error;
    EXPECT_EQ(c->ToString(),
              "[AllCondition([CountCondition>=3],[IntervalCondition>=30Seconds],[IntervalCondition>=30Seconds])]");
}

TEST_F(ConditionTest, IntervalFromOpenComparesTheGameClock) {
    auto after = CF::IntervalFromOpen(2.0f, Op::GreaterThanOrEqualTo);
    EXPECT_FALSE(after->IsSatisfied());
    // Runs slightly past the 2 s limit so that frame steps need not add up to it exactly. The same
    // condition object then changes its answer, as the clock is read at each evaluation.
    host->RunSeconds(2.05);
    EXPECT_TRUE(after->IsSatisfied());
}

}  // namespace
}  // namespace zk
