// The selector as the player sees it, drawn with the game's own skins: a selected, a new and
// locked skins. Set ZK_SCREENSHOT_DIR to keep the picture (skin_selector.png).
#include <gtest/gtest.h>

#include "engine/EngineTypes.h"
#include "framework/achievements/AchievementManager.h"
#include "framework/startup/FrameworkTypes.h"
#include "framework/skins/SkinManager.h"
#include "framework/skins/SkinSelector.h"
#include "framework/user/UserDataManager.h"
#include "tests/framework/achievements/AchievementFixture.h"
#include "tests/engine/render/GLFixture.h"

namespace {

class SkinSelectorGL : public engine::testing::OffscreenGL<zk::testing::AchievementFixture> {
protected:
    void SetUp() override {
        OffscreenGL::SetUp();
        if (IsSkipped()) return;
        engine::RegisterEngineTypes();
        zk::RegisterFrameworkTypes();
        RenderEachFrame();
    }
    // The centre of an object's rectangle on screen, origin bottom-left.
    static engine::Vec2 Centre(engine::Component& c) {
        engine::Vec3 corners[4];
        c.GetComponent<engine::RectTransform>()->GetWorldCorners(corners);
        return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    }
    engine::Color At(const std::vector<uint8_t>& px, engine::Vec2 p) {
        return PixelAt(px, static_cast<int>(p.x), static_cast<int>(p.y));
    }
};

TEST_F(SkinSelectorGL, ShowsSelectedNewAndLockedSkins) {
    auto& skins = zk::SkinManager::Instance();
    zk::UserDataManager::Instance().IncrementGamePlayCount(3);  // the ocean rope unlocks
    ASSERT_TRUE(skins.SelectSkin(skins.GetSkinGroup("Rope")->Skins[0].get()));
    skins.ShowSelector();
    zk::SkinSelector* s = skins.Selector();
    ASSERT_NE(s, nullptr);
    host->RunFrames(3);
    auto px = ReadFrame("skin_selector");

    ASSERT_GE(s->SkinItems().size(), 3u);
    zk::SkinItem* selected = s->SkinItems()[0];
    zk::SkinItem* fresh = s->SkinItems()[1];
    zk::SkinItem* locked = s->SkinItems()[2];
    ASSERT_TRUE(selected->GetSkin()->IsSelected());
    ASSERT_TRUE(fresh->GetSkin()->IsNew());
    ASSERT_FALSE(locked->GetSkin()->IsAvailable());

    // A locked thumbnail is a black silhouette on the item's backdrop (the rope runs corner
    // to corner, so the top-left corner is backdrop); an available one shows its picture.
    engine::Color lockedPx = At(px, Centre(*locked->thumbnail));
    EXPECT_LT(lockedPx.r + lockedPx.g + lockedPx.b, 0.05f);
    engine::Vec3 t[4];
    locked->thumbnail->GetComponent<engine::RectTransform>()->GetWorldCorners(t);
    engine::Color backdrop = PixelAt(px, static_cast<int>(t[0].x) + 6, static_cast<int>(t[2].y) - 6);
    EXPECT_GT(backdrop.r + backdrop.g + backdrop.b, 0.6f);
    engine::Color freshPx = At(px, Centre(*fresh->thumbnail));  // the blue rope
    EXPECT_GT(freshPx.b, freshPx.r + 0.2f);
    // The selected mark (a green frame) between the selected item's edge and its picture.
    engine::Vec3 c[4];
    selected->selectedMark->GetComponent<engine::RectTransform>()->GetWorldCorners(c);
    engine::Color mark = PixelAt(px, static_cast<int>(c[0].x) + 4, static_cast<int>((c[0].y + c[2].y) / 2));
    EXPECT_GT(mark.g, 0.7f);
    EXPECT_LT(mark.r, 0.5f);
    EXPECT_FALSE(fresh->selectedMark->activeSelf());
    // The red "NEW" badge on the new skin only (sampled left of its text).
    fresh->newMark->GetComponent<engine::RectTransform>()->GetWorldCorners(c);
    engine::Color badge = PixelAt(px, static_cast<int>(c[0].x) + 6, static_cast<int>((c[0].y + c[2].y) / 2));
    EXPECT_GT(badge.r, 0.7f);
    EXPECT_LT(badge.g, 0.4f);
    EXPECT_FALSE(selected->newMark->activeSelf());
    EXPECT_FALSE(locked->newMark->activeSelf());
}

}  // namespace
