#pragma once
// The skin selector screen: a button per skin group, the skins of the chosen group as
// thumbnails with a selected and a new mark, a gauge of the group's available skins, the
// achievement text of the last tapped skin, and a dialog with a skin's picture, its
// achievement and the progress towards it. Tapping an available skin selects it; tapping
// a locked one, or holding any one down, opens the dialog.
//
// The screen, its items and the dialog are templates (content/Resources/Templates/UI/);
// the skin manager makes the screen on first use. The items' buttons call, by name:
// SkinGroupItem "OnClickButton", SkinItem "OnClickButton" and "OnLongPressButton", and the
// screen's return button SkinSelector "OnClickReturnButton".
#include <string>
#include <vector>

#include "engine/content/Template.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "framework/core/SingletonComponent.h"
#include "framework/skins/Skin.h"
#include "framework/ui/Gauge.h"

namespace zk {

class SkinSelector;

class SkinGroupItem : public engine::Component {
public:
    static void Reflect(engine::TypeTable<SkinGroupItem>& t) {
        t.Field("button", &SkinGroupItem::button);
        t.Field("label", &SkinGroupItem::label);
    }
    unsigned UsedCallbacks() const override { return 0; }

    // The label shows the group's part.
    void SetSkinGroup(SkinGroup* g);
    // The button's image takes the selector's selected or unselected colour.
    void SetSelected(bool selected);
    void OnClickButton();
    SkinGroup* GetSkinGroup() const { return group; }

    engine::Button* button = nullptr;
    engine::Text* label = nullptr;
    SkinSelector* selector = nullptr;

private:
    SkinGroup* group = nullptr;
};

class SkinItem : public engine::Component {
public:
    static void Reflect(engine::TypeTable<SkinItem>& t) {
        t.Field("thumbnail", &SkinItem::thumbnail);
        t.Field("selectedMark", &SkinItem::selectedMark);
        t.Field("newMark", &SkinItem::newMark);
        t.Field("lockCaption", &SkinItem::lockCaption);
        t.Field("lockLabel", &SkinItem::lockLabel);
        t.Field("priceIcon", &SkinItem::priceIcon);
    }
    unsigned UsedCallbacks() const override { return 0; }

    void SetSkin(Skin* s);
    // Thumbnail picture and tints by availability; the marks by selection and novelty. A
    // locked skin's caption tells it apart from the other silhouettes: its price beside a
    // coin, or how far the player is towards it.
    void Refresh();
    void OnClickButton();
    void OnLongPressButton();
    Skin* GetSkin() const { return skin; }

    engine::Button* thumbnail = nullptr;
    engine::GameObject* selectedMark = nullptr;
    engine::GameObject* newMark = nullptr;
    engine::GameObject* lockCaption = nullptr;  // optional, active for a locked skin
    engine::Text* lockLabel = nullptr;          // optional
    engine::GameObject* priceIcon = nullptr;    // optional, active when the lock is a price
    SkinSelector* selector = nullptr;

private:
    Skin* skin = nullptr;
};

// The text under a locked skin: a shop skin's price, otherwise the progress towards its
// achievement ("1/3"); empty for an available skin.
std::string LockCaptionText(const Skin& skin);
// Whether the skin is unlocked by paying coins (its caption and description are a price).
bool IsPricedSkin(const Skin& skin);

class SkinSelectorDialog : public engine::Component {
public:
    static void Reflect(engine::TypeTable<SkinSelectorDialog>& t) {
        t.Field("thumbnail", &SkinSelectorDialog::thumbnail);
        t.Field("label", &SkinSelectorDialog::label);
        t.Field("gauge", &SkinSelectorDialog::gauge);
        t.Field("buyButton", &SkinSelectorDialog::buyButton);
        t.Field("statusLabel", &SkinSelectorDialog::statusLabel);
        t.Field("priceIcon", &SkinSelectorDialog::priceIcon);
    }
    unsigned UsedCallbacks() const override { return 0; }

    // The skin's picture and achievement text; the gauge shows the achievement's progress
    // and is hidden for a default skin.
    // For a shop skin still for sale the buy button shows as well, and its price beside a
    // coin. The status line says whether the skin is the player's already, so the dialog of
    // a default skin, whose achievement text is empty, still says something.
    void Show(Skin* skin);
    void Hide();
    // While shown, the back button closes it first.
    void OnEnable() override;
    void OnDisable() override;
    // Pays the shown shop skin's price and wears it; a balance too low says so.
    void OnClickBuyButton();

    engine::Image* thumbnail = nullptr;
    engine::Text* label = nullptr;
    Gauge* gauge = nullptr;
    engine::GameObject* buyButton = nullptr;  // optional
    engine::Text* statusLabel = nullptr;      // optional
    engine::GameObject* priceIcon = nullptr;  // optional
    SkinSelector* selector = nullptr;

private:
    Skin* shown = nullptr;
};

class SkinSelector : public SingletonComponent<SkinSelector> {
public:
    static void Reflect(engine::TypeTable<SkinSelector>& t) {
        t.Field("skinGroupsContent", &SkinSelector::skinGroupsContent);
        t.Field("skinGroupItemTemplate", &SkinSelector::skinGroupItemTemplate);
        t.Field("selectedColor", &SkinSelector::selectedColor);
        t.Field("unselectedColor", &SkinSelector::unselectedColor);
        t.Field("skinsContent", &SkinSelector::skinsContent);
        t.Field("skinItemTemplate", &SkinSelector::skinItemTemplate);
        t.Field("availableColor", &SkinSelector::availableColor);
        t.Field("unavailableColor", &SkinSelector::unavailableColor);
        t.Field("scroll", &SkinSelector::scroll);
        t.Field("skinsGauge", &SkinSelector::skinsGauge);
        t.Field("dialog", &SkinSelector::dialog);
        t.Field("achievementText", &SkinSelector::achievementText);
        t.Field("dragThreshold", &SkinSelector::dragThreshold);
    }
    unsigned UsedCallbacks() const override { return 0; }

    virtual void Show();
    virtual void Hide();
    void OnClickReturnButton() { Hide(); }
    // While shown, the back button closes it (its dialog first) rather than the game's pause.
    void OnEnable() override;
    void OnDisable() override;

    // Rebuilds the screen from the skin manager's groups, showing the first group.
    void Init();
    void DestroyItems();
    void OnClickSkinGroup(SkinGroup* group) { CreateSkinItems(group); }
    // Builds the group's skin items (nothing when it is already shown), scrolls to the
    // selected skin and fills the gauge. The achievement text of a skin of the group shown
    // before is cleared.
    void CreateSkinItems(SkinGroup* group);
    void OnClickSkin(Skin* skin);
    void OnLongPressSkin(Skin* skin);
    // The gauge of the shown group's available skins (again after one was bought).
    void RefreshGauge();

    engine::Color SelectedColor() const { return selectedColor; }
    engine::Color UnselectedColor() const { return unselectedColor; }
    engine::Color AvailableColor() const { return availableColor; }
    engine::Color UnavailableColor() const { return unavailableColor; }

    SkinGroup* CurrentSkinGroup() const { return currentSkinGroup; }
    const std::vector<SkinGroupItem*>& SkinGroupItems() const { return skinGroupItems; }
    const std::vector<SkinItem*>& SkinItems() const { return skinItems; }

    engine::RectTransform* skinGroupsContent = nullptr;
    engine::Template* skinGroupItemTemplate = nullptr;
    engine::Color selectedColor{0, 1, 0, 1};
    engine::Color unselectedColor = engine::Color::White();
    engine::RectTransform* skinsContent = nullptr;
    engine::Template* skinItemTemplate = nullptr;
    engine::Color availableColor = engine::Color::White();
    engine::Color unavailableColor{0, 0, 0, 1};
    engine::ScrollRect* scroll = nullptr;
    Gauge* skinsGauge = nullptr;
    SkinSelectorDialog* dialog = nullptr;
    engine::Text* achievementText = nullptr;
    int dragThreshold = 15;

protected:
    void AwakeValidly() override;

private:
    void CreateSkinGroupItems();
    static void DestroyChildren(engine::RectTransform* parent);

    std::vector<std::shared_ptr<SkinGroup>> skinGroups;
    SkinGroup* currentSkinGroup = nullptr;
    std::vector<SkinGroupItem*> skinGroupItems;
    std::vector<SkinItem*> skinItems;
};

// Registers the screen's component types and their button methods.
void RegisterSkinTypes();

}  // namespace zk
