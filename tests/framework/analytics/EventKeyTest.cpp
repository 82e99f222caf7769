/*
 * Checks how raw event and parameter names are repaired, and pins the exact names, parameter lists
 * and types of the standard keys. The validator is tested first on bare strings, then through
 * EventKey, whose accessors hand out names that are already repaired, and last through the
 * DefaultEventKeys functions built on it. The Create functions build a new key on each call, while
 * accessors such as StartStageKey return a reference to one shared object, so a main parameter
 * chosen in one test stays chosen until it is put back.
 */
#include <gtest/gtest.h>

#include "framework/analytics/DefaultEventKeys.h"
#include "framework/analytics/EventKeyValidator.h"

namespace {

using zk::EventKeyValidator;
using zk::ParamType;

// One raw name, the repaired name and the exact error messages in the order they are found. An
// empty error list means the name must come through unchanged.
struct ValidationCase {
    std::string input;
    std::string validName;
    std::vector<std::string> errors;
};

TEST(EventKeyValidator, RepairsNames) {
    // Exactly 40 characters, the longest name that passes. The row that adds a "z" makes 41, loses
    // it again and reports the length.
    const std::string forty(40, 'a');
    // Also 40 characters, 3 of prefix and 37 of "b". The "X" put before a reserved prefix makes it
    // 41, so the last "b" is cut and two errors are given: length is checked after the prefix is
    // repaired.
    const std::string gaForty = "ga_" + std::string(37, 'b');
    // A space, "-", "." or "+" becomes "_", but the accented letter and "!" are dropped. The two
    // bytes of the accented letter count as one character and give one error. Emptiness is judged
    // after the dropping, so a name made only of dropped characters also ends as "Invalid".
    // Prefixes are compared with their case: "Firebase_event" passes, "firebase_event" does not.
    const std::vector<ValidationCase> cases = {
        {"stage start", "stage_start", {"Wrong char: "}},
        {"a-b.c", "a_b_c", {"Wrong char:-", "Wrong char:."}},
        {"x+y", "x_y", {"Wrong char:+"}},
        {"caf\xc3\xa9_time", "caf_time", {"Wrong char:\xc3\xa9"}},
        {"firebase_event", "Xfirebase_event", {"Invalid prefix:firebase_"}},
        {"Firebase_event", "Firebase_event", {}},
        {"google_x", "Xgoogle_x", {"Invalid prefix:google_"}},
        {"", "Invalid", {"Name is empty"}},
        {"\xc3\xa9!", "Invalid", {"Wrong char:\xc3\xa9", "Wrong char:!", "Name is empty"}},
        {forty, forty, {}},
        {forty + "z", forty, {"Name is too long"}},
        {gaForty, ("X" + gaForty).substr(0, 40), {"Invalid prefix:ga_", "Name is too long"}},
        {"stage_start", "stage_start", {}},
    };
    for (auto& c : cases) {
        auto v = EventKeyValidator::Validate(c.input);
        EXPECT_EQ(v.validName, c.validName) << c.input;
        EXPECT_EQ(v.errors, c.errors) << c.input;
        EXPECT_EQ(v.HasError(), !c.errors.empty()) << c.input;
        // Must arrive at the same repaired name; its error list is not compared.
        EXPECT_EQ(EventKeyValidator::ValidateWithoutAssertion(c.input).validName, c.validName);
    }
    // Messages are joined by a newline with none at the end. The first one ends with the offending
    // space itself, so that trailing blank belongs to the text.
    EXPECT_EQ(EventKeyValidator::Validate("a b-c").ToString(), "Wrong char: \nWrong char:-");
}

TEST(EventKey, RepairsNamesAtConstructionAndKeepsTypes) {
    // Types come from the template arguments and names from the strings after the event name,
    // paired by position: "param-1" goes with std::string and is stored as "param_1".
    zk::EventKey<std::string, int32_t, int64_t, bool, float, double> key("my event", "param-1", "n",
                                                                         "big", "ok", "f", "d");
    EXPECT_EQ(key.EventName(), "my_event");
    EXPECT_EQ(key.ParameterCount(), 6);
    EXPECT_EQ(key.ParameterNames(),
              (std::vector<std::string>{"param_1", "n", "big", "ok", "f", "d"}));
    EXPECT_EQ(key.ParameterTypes(),
              (std::vector<ParamType>{ParamType::String, ParamType::Int32, ParamType::Int64,
                                      ParamType::Bool, ParamType::Float, ParamType::Double}));
    EXPECT_EQ(key.MainParamIndex(), 0);
    key.SetMainParamIndex(2);
    EXPECT_EQ(key.MainParamIndex(), 2);
    // A key without parameters is valid and gives an empty name list.
    zk::EventKey<> none("tick");
    EXPECT_EQ(none.ParameterCount(), 0);
    EXPECT_TRUE(none.ParameterNames().empty());
    zk::EventKey<int, int, int, int, int, int, int, int, int, int> ten(
        "ten", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j");
    EXPECT_EQ(ten.ParameterCount(), 10);
}

TEST(DefaultEventKeys, FactoriesMakeNewRepairedKeys) {
    auto a = zk::DefaultEventKeys::CreateExtKey("HighScore");
    auto b = zk::DefaultEventKeys::CreateExtKey("HighScore");
    // The lower case comes from CreateExtKey, not from the validator, which leaves capitals alone
    // as "Firebase_event" shows.
    EXPECT_EQ(a->EventName(), "post_ext_highscore");
    // Both keys are still held here, so different addresses prove two objects; had the first been
    // released, its address could have been used again.
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->ParameterNames(), std::vector<std::string>{"value"});
    EXPECT_EQ(zk::DefaultEventKeys::CreateExtBestKey("Combo")->EventName(), "post_ext_combo_best");
    // The item name goes into the event name and into the first parameter name, and the space is
    // repaired in both places.
    auto get = zk::DefaultEventKeys::CreateGetAnyItemEventKey("gold coin");
    EXPECT_EQ(get->EventName(), "gold_coin_get");
    EXPECT_EQ(get->ParameterNames(), (std::vector<std::string>{"gold_coin_id", "quantity"}));
    EXPECT_EQ(get->ParameterTypes(), (std::vector<ParamType>{ParamType::String, ParamType::Int32}));
    // The capital of "Gem" stays, unlike in the names made by CreateExtKey.
    EXPECT_EQ(zk::DefaultEventKeys::CreateConsumeAnyItemEventKey("Gem")->EventName(),
              "Gem_consume");
}

TEST(DefaultEventKeys, SharedKeysAreSingleInstances) {
    // Addresses are compared, not contents, so an equal copy would fail.
    EXPECT_EQ(&zk::DefaultEventKeys::StartStageKey(), &zk::DefaultEventKeys::StartStageKey());
    EXPECT_EQ(&zk::DefaultEventKeys::PostScoreKey(), &zk::DefaultEventKeys::PostScoreKey());
}

// A sender picks which parameter of a standard key is its main one; every later send of
// that shared key sees the choice.
TEST(DefaultEventKeys, SendersMayChooseASharedKeysMainParameter) {
    auto& key = zk::DefaultEventKeys::FirstClearStageKey();
    key.SetMainParamIndex(1);
    const zk::IEventKey& seen = zk::DefaultEventKeys::FirstClearStageKey();
    EXPECT_EQ(seen.MainParamIndex(), 1);
    // The shared key outlives this test, so its index goes back to 0, the value a new key starts
    // with.
    key.SetMainParamIndex(0);
}

// Holds a reference to the interface, so keys with different template arguments fit in one table.
// The key must outlive the row, which the shared keys do.
struct StandardKey {
    const zk::IEventKey& key;
    std::string name;
    std::vector<std::string> params;
    std::vector<ParamType> types;
};

TEST(DefaultEventKeys, StandardVocabulary) {
    using K = zk::DefaultEventKeys;
    using T = ParamType;
    // Two event names occur twice with different parameters: "unlock_achievement" with and without
    // a group, and "post_score", where "score" is Int32 in PostScoreKey but Int64 in
    // PostStageScoreKey.
    const std::vector<StandardKey> table = {
        {K::BeginTutorialKey(), "tutorial_begin", {}, {}},
        {K::CompleteTutorialKey(), "tutorial_complete", {"success"}, {T::Bool}},
        {K::PostScoreKey(),
         "post_score",
         {"score", "score_group", "continue_count"},
         {T::Int32, T::String, T::Int32}},
        {K::PostBestScoreKey(), "post_best_score", {"score"}, {T::Int32}},
        {K::UnlockAchievementKey(), "unlock_achievement", {"achievement_id"}, {T::String}},
        {K::UnlockGroupAchievementKey(),
         "unlock_achievement",
         {"achievement_group", "achievement_id"},
         {T::String, T::String}},
        {K::PostRateScoreKey(), "post_rate_score", {"score"}, {T::Int32}},
        {K::FailToShowRateDialogKey(), "fail_to_show_rate_dialog", {}, {}},
        {K::StartStageKey(), "stage_start", {"level_name"}, {T::String}},
        {K::EndStageKey(), "stage_end", {"level_name", "success"}, {T::String, T::Bool}},
        {K::FirstStartStageKey(), "stage_first_start", {"level_name"}, {T::String}},
        {K::FirstClearStageKey(),
         "stage_first_end",
         {"level_name", "failure_count"},
         {T::String, T::Int32}},
        {K::PostStageScoreKey(),
         "post_score",
         {"level_name", "score", "continue_count"},
         {T::String, T::Int64, T::Int32}},
        {K::Play10TimesKey(), "play_10_times", {}, {}},
        {K::StartInterstitialAdKey(), "ad_interstitial_start", {"ad_key"}, {T::String}},
        {K::ClickInterstitialAdKey(), "ad_interstitial_click", {"ad_key"}, {T::String}},
        {K::EndInterstitialAdKey(), "ad_interstitial_end", {"ad_key"}, {T::String}},
        {K::NotLoadedInterstitialAdKey(), "ad_interstitial_notloaded", {"ad_key"}, {T::String}},
        {K::StartRewardAdKey(), "ad_reward_start", {"ad_key"}, {T::String}},
        {K::ClickRewardAdKey(), "ad_reward_click", {"ad_key"}, {T::String}},
        {K::EndRewardAdKey(), "ad_reward_end", {"ad_key", "ad_watch_all"}, {T::String, T::Bool}},
        {K::NotLoadedRewardAdKey(), "ad_reward_notloaded", {"ad_key"}, {T::String}},
        {K::ShowBannerKey(), "ad_banner_show", {"ad_key"}, {T::String}},
        {K::ClickBannerKey(), "ad_banner_click", {"ad_key"}, {T::String}},
        {K::StartCrossPromotionAdKey(),
         "ad_crosspromotion_start",
         {"app_identifier", "ad_file_name"},
         {T::String, T::String}},
        {K::ClickCrossPromotionAdKey(),
         "ad_crosspromotion_click",
         {"app_identifier", "ad_file_name"},
         {T::String, T::String}},
        {K::GetSkinKey(), "skin_get", {"skin_id", "quantity"}, {T::String, T::Int32}},
        {K::ChangeSkinKey(), "skin_change", {"skin_id"}, {T::String}},
    };
    for (auto& row : table) {
        EXPECT_EQ(row.key.EventName(), row.name);
        EXPECT_EQ(row.key.ParameterNames(), row.params) << row.name;
        EXPECT_EQ(row.key.ParameterTypes(), row.types) << row.name;
        // The count is a signed int and size() is unsigned; the cast keeps the comparison between
        // equal types.
        EXPECT_EQ(row.key.ParameterCount(), static_cast<int>(row.params.size())) << row.name;
        // Standard names need no repair.
        EXPECT_FALSE(EventKeyValidator::Validate(row.name).HasError()) << row.name;
    }
}

}  // namespace
