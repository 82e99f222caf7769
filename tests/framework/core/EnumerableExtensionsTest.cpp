/*
 * Tests of helpers over sequences: weighted and plain random picks, shuffling, validity checks
 * with logged reasons, range labels, and filtering out destroyed objects. Random functions are
 * judged by many draws with margins wide enough that chance failures are very rare. The checks
 * that return false also log an error, so those tests look at the log as well as the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "framework/core/EnumerableExtensions.h"
#include "tests/support/EngineTest.h"

using zk::EnumerableExtensions;

namespace {

class EnumerableExtensionsTest : public engine::testing::EngineTest {};

TEST_F(EnumerableExtensionsTest, WeightedIndexFollowsTheWeights) {
    // The weights add up to 4, so index 0 is expected in a quarter of the draws, index 2 in three
    // quarters and index 1 in none.
    const std::vector<float> rates{1, 0, 3};
    std::array<int, 3> hits{};
    const int draws = 8000;
    for (int i = 0; i < draws; ++i) {
        int k = EnumerableExtensions::GetRandomIndex(rates);
        // Asserted rather than expected because k indexes hits next; a -1 turned into size_t would
        // reach far outside the array.
        ASSERT_GE(k, 0);
        ASSERT_LE(k, 2);
        ++hits[static_cast<size_t>(k)];
    }
    EXPECT_EQ(hits[1], 0);
    // One in four, within about five standard deviations of 8000 draws.
    EXPECT_NEAR(hits[0] / static_cast<double>(draws), 0.25, 0.025);
}

TEST_F(EnumerableExtensionsTest, NegativeAndZeroWeightsAreNeverDrawn) {
    // The negative weight has to be left out of the total. Added in, it would give 0 - 5 + 2 + 0 =
    // -3 and nothing could be drawn sensibly.
    const std::vector<int> rates{0, -5, 2, 0};
    for (int i = 0; i < 200; ++i) EXPECT_EQ(EnumerableExtensions::GetRandomIndex(rates), 2);
    // A NaN added to a sum makes the whole sum NaN, so it must count as no weight.
    const std::vector<float> withNaN{std::numeric_limits<float>::quiet_NaN(), 1};
    for (int i = 0; i < 200; ++i) EXPECT_EQ(EnumerableExtensions::GetRandomIndex(withNaN), 1);
}

TEST_F(EnumerableExtensionsTest, NoPositiveWeightGivesMinusOne) {
    // With nothing to draw from, the result is -1, so callers must check it before using it as an
    // index.
    const std::vector<std::vector<float>> cases{{}, {0, 0}, {-1, -2}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(EnumerableExtensions::GetRandomIndex(c), -1);
    EXPECT_EQ(EnumerableExtensions::GetRandomIndex(std::vector<int>{}), -1);
    EXPECT_EQ(EnumerableExtensions::GetRandomIndex(std::vector<int>{0, -3}), -1);
}

TEST_F(EnumerableExtensionsTest, RatesWithANegativeWeightAreInvalid) {
    // Zero weights and an empty list are valid, even though an empty or all-zero list yields no
    // index to draw.
    EXPECT_TRUE(EnumerableExtensions::IsValidRates(std::vector<float>{0, 1.5f, 3}));
    EXPECT_TRUE(EnumerableExtensions::IsValidRates(std::vector<float>{}));
    EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 0u);
    EXPECT_FALSE(EnumerableExtensions::IsValidRates(std::vector<float>{1, -0.5f}));
    EXPECT_FALSE(EnumerableExtensions::IsValidRates(std::vector<int>{-1}));
    EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 2u);
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "配列の中に負の値が存在します。"));
}

TEST_F(EnumerableExtensionsTest, IntegerGroupNames) {
    const std::vector<int> groups{10, 20, 30};
    // Each bound belongs to the group it closes, and the next group starts one higher: 20 falls in
    // "11~20" and 21 in "21~30". Values below zero land in the first group, and values past the
    // last bound in an open-ended one.
    const std::map<int, std::string> cases{{-4, "0~10"}, {0, "0~10"},   {5, "0~10"},   {10, "0~10"},
                                           {11, "11~20"}, {25, "21~30"}, {30, "21~30"}, {31, "31~"}};
    for (const auto& [param, name] : cases) EXPECT_EQ(EnumerableExtensions::GetGroupName(groups, param), name) << param;
    EXPECT_EQ(EnumerableExtensions::GetGroupName(std::vector<int>{}, 7), "0~");
}

TEST_F(EnumerableExtensionsTest, FloatGroupNamesStartAtThePreviousBound) {
    const std::vector<float> groups{0.5f, 1};
    // Between fractional bounds there is no next whole value to start from, so labels share a
    // bound. The bound itself still belongs to the lower group: 0.5 gives "0~0.5" and 0.7 gives
    // "0.5~1".
    const std::vector<std::pair<float, std::string>> cases{
        {0.2f, "0~0.5"}, {0.5f, "0~0.5"}, {0.7f, "0.5~1"}, {1, "0.5~1"}, {2, "1~"}};
    for (const auto& [param, name] : cases) EXPECT_EQ(EnumerableExtensions::GetGroupName(groups, param), name) << param;
    EXPECT_EQ(EnumerableExtensions::GetGroupName(std::vector<float>{}, 3), "0~");
}

TEST_F(EnumerableExtensionsTest, GroupChecksNameTheirReason) {
    struct Case {
        std::vector<float> groups;
        const char* error;  // nullptr: valid
    } cases[] = {
        {{}, nullptr},
        {{0}, nullptr},
        {{0.5f, 1, 20}, nullptr},
        {{-1, 2}, "配列の中に負の値が存在します。"},
        {{1, 1, 2}, "配列の中に同じ値が複数存在します。"},
        {{2, 1}, "配列が昇順にソートされていません。"},
        {{1, 3, 2}, "配列が昇順にソートされていません。"},
    };
    for (const Case& c : cases) {
        // Emptied for each row, so the count of 1 or 0 below belongs to this case alone.
        engine::Log::ClearCapture();
        EXPECT_EQ(EnumerableExtensions::IsValidGroups(c.groups), c.error == nullptr);
        if (c.error) {
            EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 1u);
            EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, c.error));
        } else {
            EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 0u);
        }
    }
    EXPECT_FALSE(EnumerableExtensions::IsValidGroups(std::vector<int>{3, 3}));
}

TEST_F(EnumerableExtensionsTest, SampleDrawsEveryElementAndRejectsAnEmptySequence) {
    const std::vector<int> items{4, 8, 15};
    std::map<int, int> seen;
    for (int i = 0; i < 300; ++i) ++seen[EnumerableExtensions::Sample(items)];
    EXPECT_EQ(seen.size(), 3u);
    for (const auto& [value, count] : seen) {
        EXPECT_NE(std::find(items.begin(), items.end(), value), items.end());
        // About 100 hits are expected for each value with a standard deviation near 8, so 60 lies
        // almost five deviations below.
        EXPECT_GT(count, 60);
    }
    // There is no element to return for an empty sequence, so Sample throws, whereas
    // GetRandomIndex reports the same situation with -1.
    EXPECT_THROW(EnumerableExtensions::Sample(std::vector<int>{}), std::out_of_range);
}

TEST_F(EnumerableExtensionsTest, ShuffleKeepsTheElementsAndChangesTheOrder) {
    std::vector<int> items(10);
    for (int i = 0; i < 10; ++i) items[static_cast<size_t>(i)] = i;
    int reordered = 0;
    std::map<int, int> firstPlace;
    for (int round = 0; round < 200; ++round) {
        std::vector<int> s = EnumerableExtensions::Shuffle(items);
        // The comparison adds 0 or 1. A fair shuffle of ten distinct elements returns the original
        // order once in 10! = 3628800 times, so the check below tolerates one such round in 200.
        reordered += s != items;
        ++firstPlace[s.front()];
        // Sorting undoes the shuffle to show that no element was lost or doubled. It has to come
        // after the order and the first element have been recorded.
        std::sort(s.begin(), s.end());
        EXPECT_EQ(s, items);
    }
    EXPECT_GE(reordered, 199);
    EXPECT_EQ(firstPlace.size(), 10u);  // every element can come first
    EXPECT_TRUE(EnumerableExtensions::Shuffle(std::vector<int>{}).empty());
}

TEST_F(EnumerableExtensionsTest, AliveObjectsDropDestroyedOnes) {
    using engine::GameObject;
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    GameObject* c = GameObject::Create("C");
    auto* comp = c->AddComponent<engine::Component>();
    // Weak references can still be tested after their objects are gone, which the checks after
    // RunFrame rely on.
    std::vector<engine::WeakRef<GameObject>> refs{a, b, c};
    std::vector<engine::WeakRef<engine::Component>> comps{comp};

    engine::DestroyImmediate(b);
    // Within the frame raw pointers are still safe to test.
    EXPECT_EQ(EnumerableExtensions::AliveObjects(std::vector<GameObject*>{a, b, nullptr, c}),
              (std::vector<GameObject*>{a, c}));
    EXPECT_EQ(EnumerableExtensions::AliveObjects(refs), (std::vector<GameObject*>{a, c}));

    // Destroy only marks the object; it goes away in the frame run next. From then on the test
    // reaches c only through the weak references.
    engine::Destroy(c);
    host->RunFrame();  // deferred destroys happen at the end of the frame
    EXPECT_EQ(EnumerableExtensions::AliveObjects(refs), (std::vector<GameObject*>{a}));
    // The component was never destroyed by itself: it went with the object that owned it.
    EXPECT_TRUE(EnumerableExtensions::Alives(comps).empty());
}

}  // namespace
