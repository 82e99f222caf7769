/*
 * Checks which skins a player can use, which one is selected for each part, and what survives a
 * restart. Skins are locked by achievements, so the tests unlock them by raising the play count or
 * by buying with coins. The selection is stored encrypted under one key and read back at the next
 * start. Changed content takes effect after Restart(), which also creates the managers and skins
 * anew, so pointers have to be looked up again after it.
 */
#include <gtest/gtest.h>

#include "framework/achievements/AchievementManager.h"
#include "framework/achievements/AchievementSystem.h"
#include "framework/storage/IOUtility.h"
#include "framework/user/UserDataManager.h"
#include "tests/framework/skins/SkinFixture.h"

namespace {

using zk::Skin;
using zk::SkinManager;
using zk::UserDataManager;

class SkinManagerTest : public zk::testing::SkinFixture {};

TEST_F(SkinManagerTest, NamesPartsAndAvailability) {
    auto& m = SkinManager::Instance();
    ASSERT_EQ(m.GetSkinGroups().size(), 2u);
    // The full name is the part followed by the last piece of the asset path: Test/RopeRed in the
    // group Rope becomes Rope/RopeRed.
    Skin* red = Find("Rope/RopeRed");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->Name(), "RopeRed");
    EXPECT_EQ(red->Part(), "Rope");
    // The part is the text before the first slash, or the whole name if there is none.
    EXPECT_EQ(Skin::GetPart("Rope/RopeRed/x"), "Rope");
    EXPECT_EQ(Skin::GetPart("NoSlash"), "NoSlash");
    EXPECT_FALSE(red->IsAvailable());
    EXPECT_EQ(red->GetAchievementText(), "Play 10 times");
    EXPECT_EQ(Find("Rope/Rope")->GetAchievementText(), "");
    // The same achievement locks a skin in each group, so ten plays unlock both of them.
    EXPECT_EQ(m.GetSkinsWithAchievement(red->Achievement().get()),
              (std::vector<Skin*>{red, Find("Enemy/ShirtBlue")}));
    Skin nameless;
    // A skin without an asset has no name of its own, so NULL stands in its place.
    nameless.SetFullName("Hat");
    EXPECT_EQ(nameless.FullName(), "Hat/NULL");
    // One default and one unlocked of three.
    UserDataManager::Instance().IncrementGamePlayCount(10);
    auto* rope = m.GetSkinGroup("Rope");
    EXPECT_EQ(rope->GetAvailableRatioText(), "2/3");
    EXPECT_NEAR(rope->GetAvailableRatio(), 2.0f / 3.0f, 1e-6);
    EXPECT_EQ(m.GetSkinGroup("None"), nullptr);
    zk::SkinGroup empty;
    EXPECT_EQ(empty.GetAvailableRatio(), 0.0f);  // no division by zero
    EXPECT_EQ(empty.GetAvailableRatioText(), "0/0");
}

TEST_F(SkinManagerTest, SelectionNewMarksAndRestarts) {
    auto& m = SkinManager::Instance();
    std::vector<std::string> changed;
    m.onChangeSkin.Subscribe([&](Skin& s) { changed.push_back(s.FullName()); });
    Skin* red = Find("Rope/RopeRed");
    EXPECT_FALSE(m.SelectSkin(red));  // locked
    EXPECT_FALSE(m.SelectSkin(nullptr));
    // A locked skin is not marked as new; the mark appears once it is unlocked and goes away when
    // it is first selected.
    EXPECT_FALSE(red->IsNew());
    EXPECT_EQ(m.GetSelectedSkin("Rope"), Find("Rope/Rope"));  // the default, unselected
    UserDataManager::Instance().IncrementGamePlayCount(10);
    EXPECT_TRUE(red->IsNew());
    EXPECT_TRUE(m.GetSkinGroup("Rope")->ContainsNew());
    EXPECT_TRUE(m.SelectSkin(red));
    EXPECT_FALSE(red->IsNew());
    EXPECT_TRUE(red->IsSelected());
    EXPECT_TRUE(m.SelectSkin(red));  // already selected: saved again, nothing sent
    EXPECT_EQ(changed, std::vector<std::string>{"Rope/RopeRed"});
    EXPECT_EQ(LogCount("AnalyticsEvent:skin_change, skin_id=Rope/RopeRed"), 1);
    // Selecting another skin of the same part takes the selection away from the red one, since a
    // part has one selected skin.
    EXPECT_TRUE(m.SelectSkin(Find("Rope/Rope")));
    EXPECT_FALSE(red->IsSelected());
    EXPECT_TRUE(m.SelectSkin(red));
    // Used holds each skin once, although the red rope was selected three times. It is not in the
    // order of use either: the red rope came first but is listed second.
    EXPECT_EQ(Stored("SkinDataKey"), R"({"Selected":["Rope/RopeRed"],"Used":["Rope/Rope","Rope/RopeRed"]})");
    Restart();
    auto& again = SkinManager::Instance();
    EXPECT_EQ(again.GetSelectedSkin("Rope"), Find("Rope/RopeRed"));
    EXPECT_FALSE(Find("Rope/RopeRed")->IsNew());
    // Unlocked by the same ten plays but never selected, so its mark is still there after the
    // restart.
    EXPECT_TRUE(Find("Enemy/ShirtBlue")->IsNew());
    EXPECT_EQ(again.GetSelectedSkin("Enemy"), Find("Enemy/Shirt"));
}

TEST_F(SkinManagerTest, AStoredSkinThatIsGoneOrLockedFallsBackToTheDefault) {
    UserDataManager::Instance().IncrementGamePlayCount(10);
    SkinManager::Instance().SelectSkin(Find("Rope/RopeRed"));
    SkinManager::Instance().SelectSkin(Find("Enemy/ShirtBlue"));
    // The red rope is removed from the content; the enemy look is locked again.
    Skins(R"([{"Part":"Rope","Skins":[{"obj":"Test/Rope"},{"obj":"Test/RopeGold","achievement":"ShopItem_GoldRope_default_100"}]},
              {"Part":"Enemy","Skins":[{"obj":"Test/Shirt"},{"obj":"Test/ShirtBlue","achievement":"TotalGames_GTE_10"}]}])");
    Restart();
    // Locks the enemy look again after the stored selection has been loaded.
    zk::AchievementManager::Instance().ResetData();
    auto& m = SkinManager::Instance();
    EXPECT_EQ(m.GetSelectedSkin("Rope"), Find("Rope/Rope"));
    // The stored choice stays marked as selected, but GetSelectedSkin() passes over it while it is
    // locked and returns the default of the part.
    EXPECT_TRUE(Find("Enemy/ShirtBlue")->IsSelected());
    EXPECT_EQ(m.GetSelectedSkin("Enemy"), Find("Enemy/Shirt"));
    // A part with no default and nothing selected has no skin.
    Skins(R"([{"Part":"Hat","Skins":[{"obj":"Test/RopeGold","achievement":"ShopItem_GoldRope_default_100"}]}])");
    Restart();
    // The one skin of this group needs an achievement, so there is no default to fall back on, and
    // callers must expect null.
    EXPECT_EQ(SkinManager::Instance().GetSelectedSkin("Hat"), nullptr);
}

TEST_F(SkinManagerTest, BoughtSkinAndWrappedAchievement) {
    Asset("Settings/AchievementManager", R"({"achievements":[
        {"type":"PayCoinAchievement","itemName":"GoldRope","paramName":"default","value":100},
        {"type":"AchievementWrapper","key":"boss"}]})");
    Skins(R"([{"Part":"Rope","Skins":[{"obj":"Test/Rope"},
              {"obj":"Test/RopeGold","achievement":"ShopItem_GoldRope_default_100"},
              {"obj":"Test/RopeRed","achievement":"boss"}]}])");
    Restart();
    auto& m = SkinManager::Instance();
    Skin* gold = Find("Rope/RopeGold");
    Skin* boss = Find("Rope/RopeRed");
    auto& u = UserDataManager::Instance();
    // Exactly the price of the rope. Having the coins does not unlock it yet; the purchase on the
    // next lines does.
    u.EarnVirtualCoin(u.GetVirtualCoin("default"), 100);
    EXPECT_FALSE(gold->IsAvailable());
    EXPECT_TRUE(zk::AchievementManager::Instance().TryPurchaseAchievement("GoldRope"));
    EXPECT_TRUE(m.SelectSkin(gold));

    // Connecting works for skins whose authored achievement is a wrapper, a placeholder with a key
    // that code fills in at run time. The gold rope has a purchase achievement instead.
    EXPECT_FALSE(m.TryConnectAchievementAndSkin(gold, nullptr));  // not a wrapper
    auto kv = zk::AchievementSystem::AchievementManager::Get();
    bool beaten = false;
    // The condition reads the local variable by reference, so the test can change its result
    // later.
    auto a = kv->MakeNewAchievement("boss", "Beat the boss", [&] { return beaten; });
    EXPECT_TRUE(m.TryConnectAchievementAndSkin(boss, a));
    EXPECT_EQ(boss->GetAchievementText(), "Beat the boss");
    EXPECT_FALSE(boss->IsAvailable());
    beaten = true;
    // Evaluates the conditions with beaten now true, after which the wrapper passes the unlocked
    // state on to the skin.
    kv->CheckAllAchievement();
    EXPECT_TRUE(boss->IsAvailable());
    EXPECT_TRUE(m.SelectSkin(boss));
}

TEST_F(SkinManagerTest, SkinsWithReferencesThatDoNotResolveAreReportedAndLeftOut) {
    Asset("Test/Striped", R"({"type":"Material","texture":"Test/NoSuchTexture"})");
    Asset("Test/NoTexture", R"({"type":"Sprite","texture":"Test/NoSuchTexture"})");
    struct Case {
        const char* skin;
        const char* error;
    };
    // The bad skin is placed second, so the errors name index 1. Each message has to give the path
    // to the faulty field, so that an author can find it in the asset.
    const std::vector<Case> cases = {
        {R"({"obj":"Test/NoSuchMaterial"})", "skinGroups[0].Skins[1].obj: material \"Test/NoSuchMaterial\" not found"},
        {R"({"obj":"Test/Striped"})",
         "skinGroups[0].Skins[1].obj: texture \"Test/NoSuchTexture\" of material \"Test/Striped\" not found"},
        {R"({"obj":"Test/Extra1","thumbnail":"Test/None"})", "skinGroups[0].Skins[1].thumbnail: sprite \"Test/None\" not found"},
        {R"({"obj":"Test/Extra1","thumbnail":"Test/NoTexture"})",
         "skinGroups[0].Skins[1].thumbnail: sprite \"Test/NoTexture\" has no texture"},
        {R"({"obj":"Test/Extra1","achievement":"TotalGames_GTE_99"})",
         "skinGroups[0].Skins[1].achievement: no achievement with the key \"TotalGames_GTE_99\""},
        // Read without its achievement, it would be a free skin.
        {R"({"obj":"Test/Extra1","achievement":10})", "skinGroups[0].Skins[1]: skin left out"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.skin);
        Skins(std::string(R"([{"Part":"Rope","Skins":[{"obj":"Test/Rope"},)") + c.skin + R"(,{"obj":"Test/Extra2"}]}])");
        Restart();
        auto& m = SkinManager::Instance();
        auto* g = m.GetSkinGroup("Rope");
        ASSERT_NE(g, nullptr);
        // Of three authored skins two remain, and the one after the bad entry moves up to index 1.
        // One bad skin must not cost the group its good ones.
        ASSERT_EQ(g->Skins.size(), 2u);
        EXPECT_EQ(g->Skins[1]->FullName(), "Rope/Extra2");
        EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, std::string("SkinManager.json: ") + c.error));
    }
}

TEST_F(SkinManagerTest, AnUnreadableStoredSelectionIsKeptAsideAndDefaultsServe) {
    UserDataManager::Instance().IncrementGamePlayCount(10);
    SkinManager::Instance().SelectSkin(Find("Rope/RopeRed"));
    // Decrypts and parses correctly, but Selected is a single text where a list is expected, so
    // the record as a whole cannot be used.
    StoreRaw("SkinDataKey", Reader().EncryptString(R"({"Selected":"Rope/RopeRed"})"));
    Restart();
    auto& m = SkinManager::Instance();
    EXPECT_EQ(m.GetSelectedSkin("Rope"), Find("Rope/Rope"));
    // The unusable record is copied aside before a new selection is saved over it.
    EXPECT_TRUE(std::filesystem::exists(dataDir / "Recovered"));
    EXPECT_TRUE(m.SelectSkin(Find("Rope/RopeRed")));  // still playable, and saves again
    Restart();
    EXPECT_EQ(SkinManager::Instance().GetSelectedSkin("Rope"), Find("Rope/RopeRed"));
}

// Resetting removes the stored record and leaves the skins in memory as they are. Loading with no
// record does not deselect anything, so the selection ends with the restart.
TEST_F(SkinManagerTest, ResetDataForgetsTheStoredSelectionOnly) {
    auto& m = SkinManager::Instance();
    m.SelectSkin(Find("Rope/Rope"));
    m.ResetData();
    EXPECT_FALSE(zk::EncryptedPrefs::HasEncryptedKey("SkinDataKey"));
    EXPECT_TRUE(Find("Rope/Rope")->IsSelected());  // until the next load
    m.LoadData();
    EXPECT_TRUE(Find("Rope/Rope")->IsSelected());  // loading an empty record clears nothing
    Restart();  // the reset is on disk
    EXPECT_FALSE(Find("Rope/Rope")->IsSelected());
}

}  // namespace
