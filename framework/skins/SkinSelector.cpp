/*
 * Builds the skin selection screen: a row of group items, the skin items of the current group, a
 * gauge of how many are available, and a detail dialog. Showing the screen copies the groups from
 * SkinManager and rebuilds the items; clicks on items travel back through their selector pointer.
 * Available skins are selected through SkinManager and the items redrawn, while locked ones open
 * the dialog, where coin-priced skins can be bought. Items hold raw pointers to groups and skins,
 * which the selector's copied list of shared pointers keeps alive.
 */
#include "framework/skins/SkinSelector.h"

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/ui/Layout.h"
#include "engine/ui/PersistentCall.h"
#include "framework/achievements/AchievementManager.h"
#include "framework/core/BackButtonStack.h"
#include "framework/skins/SkinManager.h"
#include "framework/ui/InputUtility.h"

namespace zk {

void SkinGroupItem::SetSkinGroup(SkinGroup* g) {
    group = g;
    if (label) label->text = g ? g->Part : "";
}

// Tints the button's target graphic, or, when none is set, the graphic on the button's own object.
// Without a selector there are no colors to take, so nothing changes.
void SkinGroupItem::SetSelected(bool selected) {
    if (!button || !selector) return;
    engine::Graphic* image = button->targetGraphic ? button->targetGraphic : button->GetComponent<engine::Graphic>();
    if (image) image->color = selected ? selector->SelectedColor() : selector->UnselectedColor();
}

void SkinGroupItem::OnClickButton() {
    if (selector) selector->CreateSkinItems(group);
}

// A default skin has a null achievement; dynamic_cast of null gives null, so it counts as
// unpriced. The answer depends on the achievement's type alone and stays true after the purchase.
bool IsPricedSkin(const Skin& skin) {
    return dynamic_cast<const PayCoinAchievement*>(skin.Achievement().get()) != nullptr;
}

// An empty result means "no lock to show", and Refresh hides the caption by it. A locked priced
// skin shows its achievement's description, other locked skins their progress text.
std::string LockCaptionText(const Skin& skin) {
    if (skin.IsAvailable()) return "";
    const auto& a = skin.Achievement();
    if (!a) return "";
    return IsPricedSkin(skin) ? a->GetDescription() : a->GetRatioText();
}

void SkinItem::SetSkin(Skin* s) {
    skin = s;
    Refresh();
}

// Reads all state afresh from the skin, so it can be repeated whenever selection or availability
// may have changed.
void SkinItem::Refresh() {
    if (!skin) return;
    if (thumbnail && selector) {
        // Locked skins stay clickable too, because their click is what opens the dialog.
        thumbnail->SetInteractable(true);
        engine::Graphic* g = thumbnail->targetGraphic ? thumbnail->targetGraphic : thumbnail->GetComponent<engine::Graphic>();
        if (auto* image = dynamic_cast<engine::Image*>(g)) image->sprite = skin->Thumbnail();
        engine::Color c1, c2;
        if (skin->IsAvailable()) {
            c1 = selector->AvailableColor();
            // Pressing darkens or shifts the color by a tenth towards the unavailable one: a
            // channel of 1.0 against 0.5 becomes 0.95.
            c2 = selector->AvailableColor() * 0.9f + selector->UnavailableColor() * 0.1f;
        } else {
            // A locked skin gets one color for all three states, so pressing it gives no color
            // feedback.
            c1 = c2 = selector->UnavailableColor();
        }
        engine::ColorBlock block = thumbnail->colors;
        block.normalColor = c1;
        block.highlightedColor = c1;
        block.pressedColor = c2;
        thumbnail->SetColors(block);
    }
    if (selectedMark) selectedMark->SetActive(skin->IsSelected());
    if (newMark) newMark->SetActive(skin->IsNew());
    std::string caption = LockCaptionText(*skin);
    if (lockCaption) lockCaption->SetActive(!caption.empty());
    if (lockLabel) lockLabel->text = caption;
    // The caption check is needed as well: a bought skin is still priced by type, but its caption
    // is empty, so the icon goes away.
    if (priceIcon) priceIcon->SetActive(!caption.empty() && IsPricedSkin(*skin));
}

void SkinItem::OnClickButton() {
    if (selector) selector->OnClickSkin(skin);
}
void SkinItem::OnLongPressButton() {
    if (selector) selector->OnLongPressSkin(skin);
}

void SkinSelectorDialog::Show(Skin* skin) {
    gameObject().SetActive(true);
    // Kept for OnClickBuyButton, which has no argument to tell it the skin.
    shown = skin;
    if (buyButton) {
        auto* item = skin ? dynamic_cast<PayCoinAchievement*>(skin->Achievement().get()) : nullptr;
        // Only a coin achievement that is still locked can be bought here.
        buyButton->SetActive(item && !item->IsUnlocked());
    }
    if (priceIcon) priceIcon->SetActive(skin && !skin->IsAvailable() && IsPricedSkin(*skin));
    if (!skin) return;
    if (thumbnail) thumbnail->sprite = skin->Thumbnail();
    if (label) label->text = skin->GetAchievementText();
    if (statusLabel) {
        if (!skin->Achievement())
            statusLabel->text = "Yours from the start";
        else
            statusLabel->text = skin->IsAvailable() ? "Unlocked" : "Locked";
    }
    if (!gauge) return;
    if (const auto& a = skin->Achievement()) {
        gauge->gameObject().SetActive(true);
        gauge->SetRatio(a->GetRatio());
        gauge->SetLabel(a->GetRatioText());
    } else {
        // A default skin has no achievement and so no ratio; hiding the gauge also clears away the
        // one left from the skin shown before.
        gauge->gameObject().SetActive(false);
    }
}

void SkinSelectorDialog::Hide() { gameObject().SetActive(false); }

// The entry is keyed by this object and its callback captures it, so OnDisable must remove it
// under the same key.
void SkinSelectorDialog::OnEnable() { BackButtonStack::Instance().Push(this, [this] { Hide(); }); }
void SkinSelectorDialog::OnDisable() { BackButtonStack::RemoveIfAny(this); }

void SkinSelectorDialog::OnClickBuyButton() {
    auto* item = shown ? dynamic_cast<PayCoinAchievement*>(shown->Achievement().get()) : nullptr;
    if (!item) return;
    // A failed purchase leaves the dialog open with the message in place of the achievement text.
    if (!AchievementManager::Instance().TryPurchaseAchievement(item)) {
        if (label) label->text = "Not enough coins";
        return;
    }
    // Hide comes before OnClickSkin, which opens the dialog again if the skin still counts as
    // locked; the other way round that dialog would be closed at once. Hide leaves the shown skin
    // set, so it can still be passed on.
    Hide();
    if (selector) {
        selector->OnClickSkin(shown);
        // OnClickSkin redraws the items but not the gauge, whose ratio the purchase may have
        // raised.
        selector->RefreshGauge();
    }
}

void SkinSelector::AwakeValidly() { InputUtility::CreateEventSystem(dragThreshold); }

void SkinSelector::Show() {
    gameObject().SetActive(true);
    Init();
}

void SkinSelector::Hide() { gameObject().SetActive(false); }

void SkinSelector::OnEnable() { BackButtonStack::Instance().Push(this, [this] { Hide(); }); }
void SkinSelector::OnDisable() { BackButtonStack::RemoveIfAny(this); }

void SkinSelector::Init() {
    if (dialog) {
        dialog->selector = this;
        dialog->Hide();
    }
    skinGroups = SkinManager::Instance().GetSkinGroups();
    if (skinGroups.empty()) return;
    // CreateSkinItems ignores the group already current. Without this reset, showing the screen
    // again with the same first group would keep the old items and leave the new group items
    // uncolored.
    currentSkinGroup = nullptr;
    // Must run before CreateSkinItems, which colors the group items made here.
    CreateSkinGroupItems();
    CreateSkinItems(skinGroups.front().get());
}

void SkinSelector::DestroyChildren(engine::RectTransform* parent) {
    if (!parent) return;
    // From the last child to the first. Destroyed at once: the new items take their place
    // in the same frame, and a layout must not count the old ones.
    auto children = parent->transform().children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        engine::DestroyImmediate(&(*it)->gameObject());
}

void SkinSelector::CreateSkinGroupItems() {
    DestroyChildren(skinGroupsContent);
    // The pointers refer to components just destroyed, so they are dropped before anything can
    // walk the list.
    skinGroupItems.clear();
    if (!skinGroupItemTemplate) {
        engine::Log::Error("SkinSelector: no skinGroupItemTemplate");
        return;
    }
    for (auto& group : skinGroups) {
        engine::GameObject* go = engine::Instantiate(*skinGroupItemTemplate);
        auto* item = go ? go->GetComponent<SkinGroupItem>() : nullptr;
        if (!item) {
            engine::Log::Error("SkinSelector: the group item template holds no SkinGroupItem");
            if (go) engine::DestroyImmediate(go);
            // Every group uses the same template, so the loop stops after one report instead of
            // repeating it per group.
            return;
        }
        item->selector = this;
        item->SetSkinGroup(group.get());
        if (skinGroupsContent) go->transform().SetParent(&skinGroupsContent->transform(), false);
        skinGroupItems.push_back(item);
    }
}

void SkinSelector::CreateSkinItems(SkinGroup* group) {
    // Clicking the group already on display keeps its items and scroll position.
    if (!group || group == currentSkinGroup) return;
    currentSkinGroup = group;
    if (achievementText) achievementText->text = "";
    for (SkinGroupItem* item : skinGroupItems) item->SetSelected(item->GetSkinGroup() == currentSkinGroup);
    DestroyChildren(skinsContent);
    skinItems.clear();
    int selectedIndex = -1;
    if (!skinItemTemplate) {
        engine::Log::Error("SkinSelector: no skinItemTemplate");
    } else {
        for (size_t i = 0; i < group->Skins.size(); ++i) {
            Skin* skin = group->Skins[i].get();
            engine::GameObject* go = engine::Instantiate(*skinItemTemplate);
            auto* item = go ? go->GetComponent<SkinItem>() : nullptr;
            if (!item) {
                engine::Log::Error("SkinSelector: the skin item template holds no SkinItem");
                if (go) engine::DestroyImmediate(go);
                break;
            }
            // Must be set before SetSkin, whose Refresh takes the thumbnail colors from the
            // selector and skips the thumbnail without one.
            item->selector = this;
            item->SetSkin(skin);
            if (skinsContent) go->transform().SetParent(&skinsContent->transform(), false);
            skinItems.push_back(item);
            if (skin->IsSelected()) selectedIndex = static_cast<int>(i);
        }
    }
    // At least two skins are required because the position divides by the count minus one.
    if (scroll && selectedIndex >= 0 && group->Skins.size() >= 2) {
        // Lay the new items out now, so the position is measured against them.
        if (skinsContent)
            if (auto* layout = skinsContent->GetComponent<engine::LayoutGroup>()) layout->LayoutNow();
        // Maps the index to 0..1: with five skins, index 1 gives 0.25, used as it is in a
        // horizontal list and as 0.75 in a vertical one.
        float t = static_cast<float>(selectedIndex) / static_cast<float>(group->Skins.size() - 1);
        // A vertical list runs from the top (1) down, so its first skin is at 1.
        if (scroll->horizontal)
            scroll->SetNormalizedPosition({t, 0});
        else
            scroll->SetNormalizedPosition({0, 1 - t});
    }
    RefreshGauge();
}

void SkinSelector::RefreshGauge() {
    if (!skinsGauge || !currentSkinGroup) return;
    skinsGauge->SetRatio(currentSkinGroup->GetAvailableRatio());
    skinsGauge->SetLabel(currentSkinGroup->GetAvailableRatioText());
}

void SkinSelector::DestroyItems() {
    // Cleared so that the next CreateSkinItems rebuilds even for the same group.
    currentSkinGroup = nullptr;
    DestroyChildren(skinGroupsContent);
    DestroyChildren(skinsContent);
    skinGroupItems.clear();
    skinItems.clear();
}

void SkinSelector::OnClickSkin(Skin* skin) {
    if (!skin) return;
    if (skin->IsAvailable()) {
        SkinManager::Instance().SelectSkin(skin);
        // All items are redrawn, not just the clicked one, since the previously selected skin has
        // to lose its mark.
        for (SkinItem* item : skinItems) item->Refresh();
    } else if (dialog) {
        dialog->Show(skin);
    }
    if (achievementText) achievementText->text = skin->GetAchievementText();
}

// Opens the details of available skins as well, without selecting them.
void SkinSelector::OnLongPressSkin(Skin* skin) {
    if (dialog) dialog->Show(skin);
}

// The method strings are lookup names separate from the C++ names; renaming one breaks the stored
// button calls that refer to it.
void RegisterSkinTypes() {
    using engine::ComponentRegistry;
    using engine::MethodRegistry;
    ComponentRegistry::Register<SkinSelector>();
    ComponentRegistry::Register<SkinGroupItem>();
    ComponentRegistry::Register<SkinItem>();
    ComponentRegistry::Register<SkinSelectorDialog>();
    MethodRegistry::Register<SkinSelector>("OnClickReturnButton", [](SkinSelector& s) { s.OnClickReturnButton(); });
    MethodRegistry::Register<SkinGroupItem>("OnClickButton", [](SkinGroupItem& i) { i.OnClickButton(); });
    MethodRegistry::Register<SkinItem>("OnClickButton", [](SkinItem& i) { i.OnClickButton(); });
    MethodRegistry::Register<SkinItem>("OnLongPressButton", [](SkinItem& i) { i.OnLongPressButton(); });
    MethodRegistry::Register<SkinSelectorDialog>("OnClickBuyButton",
                                                 [](SkinSelectorDialog& d) { d.OnClickBuyButton(); });
}

}  // namespace zk
