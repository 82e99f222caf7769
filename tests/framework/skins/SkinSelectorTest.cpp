/*
 * Opens the skin selector over authored test skins and checks what its items, dialog, gauge and
 * scroll position show after taps, long presses, drags and group changes. SetUp stores settings
 * that name the screen template and then restarts, so a test that wants other groups stores its
 * own settings and restarts again before calling Open. Most tests call the press handlers
 * directly, while the drag test sends pointer events through the host. Locks follow from the play
 * count and coins in UserDataManager. Item pointers hold only while their group stays shown,
 * because switching groups rebuilds the list.
 */
#include <gtest/gtest.h>

#include "engine/ui/Graphic.h"
#include "framework/skins/SkinSelector.h"
#include "framework/user/UserDataManager.h"
#include "tests/framework/skins/SkinFixture.h"

namespace {

using zk::Skin;
using zk::SkinItem;
using zk::SkinManager;
using zk::SkinSelector;

// The real screen, group item, skin item and dialog templates over test skins.
class SkinSelectorTest : public zk::testing::SkinFixture {
protected:
    // A piece of JSON that Skins() puts between the opening brace and the skinGroups key, so it
    // has to end in a comma for the asset to parse.
    static constexpr const char* Template = R"("skinSelectorTemplate":"Templates/UI/SkinSelector",)";
    void SetUp() override {
        SkinFixture::SetUp();
        // The base SetUp stored settings without a template. These replace them, and the restart
        // comes afterwards so that the test works with the new settings.
        Skins(DefaultGroups(), Template);
        Restart();
    }
    // Returns the selector unchecked, so the result is null if the manager made none. Tests that
    // read scroll positions or corners rely on the frame that runs here.
    SkinSelector* Open() {
        SkinManager::Instance().ShowSelector();
        SkinSelector* s = SkinManager::Instance().Selector();
        host->RunFrame();
        return s;
    }
    // Searches only the group on show and gives null for a skin of another group. A full name
    // joins the group's Part and the skin's own name, so Test/RopeRed in the Rope group is
    // "Rope/RopeRed".
    SkinItem* ItemOf(SkinSelector* s, const std::string& fullName) {
        for (SkinItem* i : s->SkinItems())
            if (i->GetSkin()->FullName() == fullName) return i;
        return nullptr;
    }
};

TEST_F(SkinSelectorTest, OpensOnTheFirstGroupAndRebuildsOnlyForAnotherGroup) {
    SkinSelector* s = Open();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->SkinGroupItems().size(), 2u);
    EXPECT_EQ(s->CurrentSkinGroup()->Part, "Rope");
    ASSERT_EQ(s->SkinItems().size(), 3u);
    EXPECT_EQ(s->SkinGroupItems()[0]->label->text, "Rope");
    EXPECT_EQ(s->SkinGroupItems()[0]->button->GetComponent<engine::Image>()->color, s->SelectedColor());
    EXPECT_EQ(s->SkinGroupItems()[1]->button->GetComponent<engine::Image>()->color, s->UnselectedColor());
    // The gauge covers the shown group alone: one of three rope skins is available at the start.
    // Counted over both groups it would be two of five.
    EXPECT_EQ(s->skinsGauge->GetRatio(), 1.0f / 3.0f);

    // Keeping the first item's address shows whether the list was rebuilt: the same live pointer
    // means it was left alone.
    SkinItem* first = s->SkinItems()[0];
    s->SkinGroupItems()[0]->OnClickButton();  // the group shown: nothing is rebuilt
    EXPECT_EQ(s->SkinItems()[0], first);
    EXPECT_TRUE(first->IsAlive());
    // Goes through the button rather than calling OnClickButton, so the button's wiring is tested
    // too.
    s->SkinGroupItems()[1]->button->Press();
    EXPECT_EQ(s->CurrentSkinGroup()->Part, "Enemy");
    EXPECT_EQ(s->SkinItems().size(), 2u);
    EXPECT_FALSE(first->IsAlive());
    // No frame has run since the switch, so the three rope items must already be out of the
    // content; left in place, they would make five children.
    EXPECT_EQ(s->skinsContent->transform().children().size(), 2u);
    EXPECT_EQ(s->SkinGroupItems()[1]->button->GetComponent<engine::Image>()->color, s->SelectedColor());

    // Returning only hides the screen, which is why the next ShowSelector must bring back the same
    // object.
    s->OnClickReturnButton();
    EXPECT_FALSE(s->gameObject().activeSelf());
    SkinManager::Instance().ShowSelector();  // the same screen again
    EXPECT_EQ(SkinManager::Instance().Selector(), s);
    EXPECT_TRUE(s->gameObject().activeSelf());
}

TEST_F(SkinSelectorTest, TapsSelectAvailableSkinsAndOpenTheDialogForLockedOnes) {
    SkinSelector* s = Open();
    SkinItem* red = ItemOf(s, "Rope/RopeRed");
    SkinItem* classic = ItemOf(s, "Rope/Rope");
    // The red rope needs ten plays and none are counted yet, hence the empty gauge in the dialog.
    red->thumbnail->Press();  // locked
    EXPECT_TRUE(s->dialog->gameObject().activeSelf());
    EXPECT_EQ(s->dialog->label->text, "Play 10 times");
    EXPECT_TRUE(s->dialog->gauge->gameObject().activeSelf());
    EXPECT_EQ(s->dialog->gauge->GetRatio(), 0.0f);
    EXPECT_EQ(s->achievementText->text, "Play 10 times");
    EXPECT_FALSE(red->GetSkin()->IsSelected());

    // Closed by hand so that the later check means something: a dialog left open from the locked
    // tap would look as if the second tap had opened it.
    s->dialog->Hide();
    zk::UserDataManager::Instance().IncrementGamePlayCount(10);
    // The items were set up while the skin was locked, so they are refreshed before their marks
    // are read.
    for (SkinItem* i : s->SkinItems()) i->Refresh();
    EXPECT_TRUE(red->newMark->activeSelf());
    EXPECT_FALSE(red->selectedMark->activeSelf());
    red->thumbnail->Press();  // now available
    EXPECT_FALSE(s->dialog->gameObject().activeSelf());
    EXPECT_TRUE(red->GetSkin()->IsSelected());
    EXPECT_TRUE(red->selectedMark->activeSelf());
    EXPECT_FALSE(red->newMark->activeSelf());
    // Both skins are in the Rope group, which has one selected skin, so choosing red must leave no
    // mark on the default without another Refresh by the test.
    EXPECT_FALSE(classic->selectedMark->activeSelf());
    EXPECT_EQ(SkinManager::Instance().GetSelectedSkin("Rope"), red->GetSkin());

    // A long press opens the dialog for any skin; a default skin shows no text or gauge.
    classic->OnLongPressButton();
    EXPECT_TRUE(s->dialog->gameObject().activeSelf());
    EXPECT_EQ(s->dialog->label->text, "");
    EXPECT_FALSE(s->dialog->gauge->gameObject().activeSelf());
    EXPECT_EQ(s->dialog->thumbnail->sprite, classic->GetSkin()->Thumbnail());
}

TEST_F(SkinSelectorTest, AShopSkinIsBoughtFromItsDialog) {
    auto& user = zk::UserDataManager::Instance();
    // One coin short of the price of 100, to reach the refusal first.
    user.EarnVirtualCoin(user.GetVirtualCoin("default"), 99);
    SkinSelector* s = Open();
    SkinItem* gold = ItemOf(s, "Rope/RopeGold");
    ItemOf(s, "Rope/Rope")->OnLongPressButton();
    EXPECT_FALSE(s->dialog->buyButton->activeSelf());  // nothing to buy
    // The dialog is still open for the default skin, so this also checks that showing another skin
    // brings the buy button back.
    gold->thumbnail->Press();
    ASSERT_TRUE(s->dialog->buyButton->activeSelf());
    EXPECT_EQ(s->dialog->gauge->GetComponentInChildren<engine::Text>()->text, "99/100");
    // A refused purchase changes nothing but the message: the dialog stays usable, the skin stays
    // locked, the 99 coins are kept and the gauge remains at one third.
    s->dialog->OnClickBuyButton();
    EXPECT_EQ(s->dialog->label->text, "Not enough coins");
    EXPECT_FALSE(gold->GetSkin()->IsAvailable());
    EXPECT_EQ(user.GetVirtualCoin("default").Current(), 99);
    EXPECT_FLOAT_EQ(s->skinsGauge->GetRatio(), 1.0f / 3.0f);
    // 99 + 1 = 100 meets the price exactly. The purchase then spends it all, closes the dialog and
    // selects the skin in one step.
    user.EarnVirtualCoin(user.GetVirtualCoin("default"), 1);
    s->dialog->OnClickBuyButton();
    EXPECT_FALSE(s->dialog->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(s->skinsGauge->GetRatio(), 2.0f / 3.0f);  // the bought skin counts at once
    EXPECT_TRUE(gold->GetSkin()->IsSelected());
    EXPECT_TRUE(gold->selectedMark->activeSelf());
    EXPECT_EQ(user.GetVirtualCoin("default").Current(), 0);
}

// Locked silhouettes all look alike, so each carries what unlocks it; a default skin's
// dialog says it is the player's; a tapped skin's text does not follow into another group.
TEST_F(SkinSelectorTest, LockedSkinsSayWhatUnlocksThemAndTextsStayWithTheirGroup) {
    auto& user = zk::UserDataManager::Instance();
    // Four plays leave the red rope locked with visible progress, and six more later in the test
    // bring it to exactly ten.
    user.IncrementGamePlayCount(4);
    SkinSelector* s = Open();
    SkinItem* classic = ItemOf(s, "Rope/Rope");
    SkinItem* red = ItemOf(s, "Rope/RopeRed");
    SkinItem* gold = ItemOf(s, "Rope/RopeGold");
    EXPECT_FALSE(classic->lockCaption->activeSelf());
    ASSERT_TRUE(red->lockCaption->activeSelf());
    EXPECT_EQ(red->lockLabel->text, "4/10");
    EXPECT_FALSE(red->priceIcon->activeSelf());
    ASSERT_TRUE(gold->lockCaption->activeSelf());
    // A shop skin's caption is its bare price, with the icon to mark it as coins, where a
    // play-count skin shows progress as "4/10".
    EXPECT_EQ(gold->lockLabel->text, "100");
    EXPECT_TRUE(gold->priceIcon->activeSelf());

    gold->thumbnail->Press();
    EXPECT_TRUE(s->dialog->priceIcon->activeSelf());
    EXPECT_EQ(s->dialog->statusLabel->text, "Locked");
    EXPECT_EQ(s->achievementText->text, "100");
    s->dialog->Hide();
    classic->OnLongPressButton();
    EXPECT_EQ(s->dialog->label->text, "");
    EXPECT_EQ(s->dialog->statusLabel->text, "Yours from the start");
    EXPECT_FALSE(s->dialog->priceIcon->activeSelf());
    s->dialog->Hide();

    // The tap on the gold rope left "100" in the text below the list, and changing groups has to
    // clear it.
    s->SkinGroupItems()[1]->OnClickButton();
    EXPECT_EQ(s->achievementText->text, "");

    user.IncrementGamePlayCount(6);  // the red rope unlocks: its caption goes
    // Coming back to the Rope group builds new items, so red, gold and classic no longer point at
    // the ones shown; the skin is looked up again from here on.
    s->SkinGroupItems()[0]->OnClickButton();
    EXPECT_FALSE(ItemOf(s, "Rope/RopeRed")->lockCaption->activeSelf());
    ItemOf(s, "Rope/RopeRed")->OnLongPressButton();
    EXPECT_EQ(s->dialog->statusLabel->text, "Unlocked");
}

TEST_F(SkinSelectorTest, TintsOfAvailableAndLockedSkins) {
    SkinSelector* s = Open();
    // These are references into the items' own buttons, good only while the Rope group is not
    // rebuilt.
    const auto& available = ItemOf(s, "Rope/Rope")->thumbnail->colors;
    const auto& locked = ItemOf(s, "Rope/RopeRed")->thumbnail->colors;
    const engine::Color grey{0.9f, 0.9f, 0.9f, 1}, black{0, 0, 0, 1}, white{1, 1, 1, 1};
    EXPECT_EQ(available.normalColor, white);
    EXPECT_EQ(available.highlightedColor, white);
    EXPECT_NEAR(available.pressedColor.r, grey.r, 1e-6);
    EXPECT_NEAR(available.pressedColor.b, grey.b, 1e-6);
    EXPECT_NEAR(available.pressedColor.a, 1.0f, 1e-6);
    // Black in all three states, so that pointing at or pressing a locked skin does not reveal its
    // picture.
    for (auto c : {locked.normalColor, locked.highlightedColor, locked.pressedColor}) EXPECT_EQ(c, black);
    // The other colours stay as the template has them.
    EXPECT_EQ(locked.disabledColor, engine::ColorBlock{}.disabledColor);
    EXPECT_EQ(locked.fadeDuration, engine::ColorBlock{}.fadeDuration);
}

TEST_F(SkinSelectorTest, TheListScrollsToTheSelectedSkin) {
    Skins(R"([{"Part":"Five","Skins":[{"obj":"Test/Rope"},{"obj":"Test/RopeRed"},{"obj":"Test/RopeGold"},
                                       {"obj":"Test/Shirt"},{"obj":"Test/ShirtBlue"}]},
              {"Part":"One","Skins":[{"obj":"Test/Extra1"}]}])",
          Template);
    Restart();
    // None of these skins names an achievement, so they can be selected without plays or coins.
    SkinManager::Instance().SelectSkin(SkinManager::Instance().GetSkinGroup("Five")->Skins[3].get());
    // Each group keeps its own selection: choosing a skin in One last must not disturb the choice
    // in Five, the group the selector opens on.
    SkinManager::Instance().SelectSkin(SkinManager::Instance().GetSkinGroup("One")->Skins[0].get());
    SkinSelector* s = Open();
    // The fourth of five skins has index 3, and 3 / (5 - 1) = 0.75.
    EXPECT_NEAR(s->scroll->normalizedPosition().x, 0.75f, 1e-4);
    // 0.2 matches none of the five skins' positions (0, 0.25, 0.5, 0.75, 1), so any further
    // scrolling to a skin would be noticed.
    s->scroll->SetNormalizedPosition({0.2f, 0});
    s->SkinGroupItems()[0]->OnClickButton();  // shown already: not scrolled again
    EXPECT_NEAR(s->scroll->normalizedPosition().x, 0.2f, 1e-4);
    // With one skin the same fraction would be 0 / 0, so the position must stay as it was.
    s->SkinGroupItems()[1]->OnClickButton();  // one skin: left where it is
    EXPECT_NEAR(s->scroll->normalizedPosition().x, 0.2f, 1e-4);
}

TEST_F(SkinSelectorTest, NoGroupsShowNoItemsAndLeaveTheGaugeAlone) {
    Skins("[]", Template);
    Restart();
    SkinSelector* s = Open();
    ASSERT_NE(s, nullptr);
    // With no skins there is no ratio to work out. A value set by hand before Init shows that the
    // gauge is not written at all.
    s->skinsGauge->SetRatio(0.4f);
    s->Init();
    EXPECT_TRUE(s->SkinGroupItems().empty());
    EXPECT_TRUE(s->SkinItems().empty());
    EXPECT_EQ(s->skinsContent->transform().children().size(), 0u);
    EXPECT_FLOAT_EQ(s->skinsGauge->GetRatio(), 0.4f);
}

TEST_F(SkinSelectorTest, AManagerWithoutATemplateSaysSo) {
    // Stores the settings again without the template piece that SetUp added. The manager must then
    // log an error and leave the selector null.
    Skins(DefaultGroups());
    Restart();
    SkinManager::Instance().ShowSelector();
    EXPECT_EQ(SkinManager::Instance().Selector(), nullptr);
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "SkinManager: no skinSelectorTemplate"));
}

// A drag along the strip scrolls it, wherever it begins: on a skin or in the gap between two.
TEST_F(SkinSelectorTest, ADragAnywhereOnTheStripScrollsIt) {
    Skins(R"([{"Part":"Five","Skins":[{"obj":"Test/Rope"},{"obj":"Test/RopeRed"},{"obj":"Test/RopeGold"},
                                       {"obj":"Test/Shirt"},{"obj":"Test/ShirtBlue"}]}])",
          Template);
    // Each pass restarts, so the second drag also begins from an unscrolled strip.
    for (bool onSkin : {true, false}) {
        SCOPED_TRACE(onSkin ? "on a skin" : "between two skins");
        Restart();
        SkinSelector* s = Open();
        ASSERT_EQ(s->SkinItems().size(), 5u);
        EXPECT_FLOAT_EQ(s->scroll->normalizedPosition().x, 0.0f);
        engine::Vec3 a[4], b[4];
        s->SkinItems()[1]->GetComponent<engine::RectTransform>()->GetWorldCorners(a);
        s->SkinItems()[2]->GetComponent<engine::RectTransform>()->GetWorldCorners(b);
        // Corners 0 and 2 are opposite ones, so their mean is the item's centre. The gap's middle
        // lies between the second item's right edge and the third item's left edge.
        const engine::Vec2 from{onSkin ? (a[0].x + a[2].x) / 2 : (a[2].x + b[0].x) / 2, (a[0].y + a[2].y) / 2};
        host->PointerDown(from);
        host->RunFrame();
        // Moves 100 units to the left in ten steps with a frame after each, so the host sees a
        // continuous drag. Pulling the strip left raises its normalized position.
        for (int i = 1; i <= 10; ++i) {
            host->PointerMove(from + engine::Vec2{-10.0f * static_cast<float>(i), 0});
            host->RunFrame();
        }
        host->PointerUp(from + engine::Vec2{-100, 0});
        host->RunFrame();
        EXPECT_GT(s->scroll->normalizedPosition().x, 0.05f);
        EXPECT_FALSE(s->dialog->gameObject().activeSelf());  // a drag is not a tap
    }
}

}  // namespace
