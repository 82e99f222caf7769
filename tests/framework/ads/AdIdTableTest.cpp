// The ad-id records as one table keyed by (mediation, platform), and the settings asset's
// members that still read into it.
#include "framework/ads/AdIdTable.h"

#include <gtest/gtest.h>

#include "engine/core/Json.h"
#include "tests/framework/ads/AdsTestBase.h"

namespace zk::testing {
namespace {

using P = engine::RuntimePlatform;
using T = AdMediationType;

// Walks the mediations, platforms and two uses, and checks that a record carries the type and
// platform of its slot, so a lookup that crossed two slots would show up here. Demo stays out of
// the loop because some mediations have no such record.
TEST(AdIdTableTest, EveryMediationAndPlatformHasItsOwnAuthoredAndTestRecord) {
    AdIdTable table;
    for (T type : AdIdTable::Mediations)
        for (P platform : AdIdTable::Platforms)
            for (AdIdUse use : {AdIdUse::Authored, AdIdUse::Test}) {
                AdMediation& r = table.At(use, type, platform);
                EXPECT_EQ(r.Type, type);
                EXPECT_EQ(r.Platform, platform);
                // Compares addresses, not contents: the authored and the test record of a slot
                // must be separate objects, or writing one would change the other.
                EXPECT_NE(&r, &table.At(use == AdIdUse::Authored ? AdIdUse::Test : AdIdUse::Authored, type, platform));
            }
    // Find answers a missing record with null, while At throws std::logic_error, so code that may
    // ask for a missing record has to use Find.
    EXPECT_EQ(table.Find(AdIdUse::Demo, T::ApplovinMax, P::Android), nullptr) << "only MoPub publishes demo units";
    EXPECT_EQ(table.Find(AdIdUse::Authored, T::Dummy, P::Android), nullptr);
    EXPECT_THROW(table.At(AdIdUse::Demo, T::AdmobOpenbidding, P::IPhonePlayer), std::logic_error);
}

TEST(AdIdTableTest, DemoModeTakesEachNetworksDemoUnitsElseItsTestUnits) {
    AdIdTable table;
    const auto demo = table.Candidates(true);
    const auto authored = table.Candidates(false);
    ASSERT_EQ(demo.size(), 8u);
    ASSERT_EQ(authored.size(), 8u);
    // i follows the order of Candidates, mediation outside and platform inside: the third
    // mediation on the second platform is 2 * 2 + 1 = 5, the slot cast to IronsourceAdMediation
    // below.
    size_t i = 0;
    for (T type : AdIdTable::Mediations)
        for (P platform : AdIdTable::Platforms) {
            AdMediation* expected = table.Find(AdIdUse::Demo, type, platform);
            if (!expected) expected = table.Find(AdIdUse::Test, type, platform);
            EXPECT_EQ(demo[i], expected) << i;
            EXPECT_EQ(authored[i], table.Find(AdIdUse::Authored, type, platform)) << i;
            ++i;
        }
    EXPECT_EQ(demo[0]->BannerId, "b195f8dd8ded45fe847ad89ed1d016da");
    EXPECT_EQ(demo[2]->InterstitialId, "b2c3d4e5f6071829");
    EXPECT_EQ(static_cast<IronsourceAdMediation*>(demo[5])->IronsourceAppKey, "8545d445");
    EXPECT_EQ(demo[7]->RewardedVideoId, "ca-app-pub-3940256099942544/1712485313");
}

class AdIdAssetTest : public AdsTest {};

TEST_F(AdIdAssetTest, EachOfTheAssetsEightMembersReadsIntoItsSlot) {
    engine::Json s = {{"type", "AdManager"}};
    struct Case {
        const char* key;
        T type;
        P platform;
    };
    // The rows stand in the order of Candidates, since the last loop compares candidates[i] with
    // cases[i]; moving a row breaks the test even if the reading still works.
    const Case cases[] = {
        {"mopubAdIdsForAndroid", T::MopubWaterfall, P::Android},
        {"mopubAdIdsForIos", T::MopubWaterfall, P::IPhonePlayer},
        {"maxAdIdsForAndroid", T::ApplovinMax, P::Android},
        {"maxAdIdsForIos", T::ApplovinMax, P::IPhonePlayer},
        {"ironsourceAdIdsForAndroid", T::IronsouceWaterfall, P::Android},
        {"ironsourceAdIdsForIos", T::IronsouceWaterfall, P::IPhonePlayer},
        {"admobAdIdsForAndroid", T::AdmobOpenbidding, P::Android},
        {"admobAdIdsForIos", T::AdmobOpenbidding, P::IPhonePlayer},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AdIdTable::AssetKey(c.type, c.platform), c.key);
        // The banner id is built from the member's own key, so a member read into the wrong slot
        // gives a different id.
        s[c.key] = {{"Type", static_cast<int>(c.type)}, {"Platform", static_cast<int>(c.platform)},
                    {"BannerId", std::string(c.key) + "-banner"}};
    }
    // Set after the loop, which assigns whole objects and would drop it.
    s["ironsourceAdIdsForIos"]["IronsourceAppKey"] = "key-ios";
    Settings(engine::DumpJson(s));
    const auto candidates = AdManager::Instance().Candidates();
    ASSERT_EQ(candidates.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(candidates[i]->BannerId, std::string(cases[i].key) + "-banner");
        EXPECT_EQ(candidates[i]->Type, cases[i].type);
        EXPECT_EQ(candidates[i]->Platform, cases[i].platform);
    }
    EXPECT_EQ(static_cast<IronsourceAdMediation*>(candidates[5])->IronsourceAppKey, "key-ios");
}

}  // namespace
}  // namespace zk::testing
