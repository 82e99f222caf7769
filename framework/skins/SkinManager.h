#pragma once
// The game's skins by part: which skin is selected for each part and which skins were
// ever used (so newly available ones show as new). The selection is stored encrypted
// under "SkinDataKey"; every change of selection is reported to analytics and raised.
//
//   auto& skins = zk::SkinManager::Instance();
//   skins.onChangeSkin.Subscribe([](zk::Skin& s) { ApplyLook(s); });
//   if (auto* rope = skins.GetSelectedSkin("Rope")) ApplyLook(*rope);
//   skins.ShowSelector();
//
// Skins whose authored references do not resolve (a missing material, texture or
// thumbnail, an unknown achievement) are reported with the file and path and left out.
#include <memory>
#include <string>
#include <vector>

#include "engine/content/Template.h"
#include "engine/core/Event.h"
#include "engine/scene/Object.h"
#include "framework/core/SettingsObject.h"
#include "framework/skins/Skin.h"

namespace zk {

class SkinSelector;

class SkinManager : public SettingsObject<SkinManager> {
public:
    static constexpr const char* SkinDataKey = "SkinDataKey";

    // Raised with the newly selected skin.
    engine::Event<Skin&> onChangeSkin;

    void Init() override;

    std::vector<std::shared_ptr<SkinGroup>> GetSkinGroups() const { return skinGroups; }
    void SetSkinGroups(std::vector<std::shared_ptr<SkinGroup>> groups) { skinGroups = std::move(groups); }
    SkinGroup* GetSkinGroup(const std::string& part) const;
    bool ContainsNew() const;

    // False for no skin or a locked one. Selecting the selected skin saves again but sends and raises nothing.
    bool SelectSkin(Skin* skin);
    // The selected skin of the part if it is still available, else the part's first
    // default skin, else nothing.
    Skin* GetSelectedSkin(const std::string& part) const;
    std::vector<Skin*> GetSkinsWithAchievement(const AchievementBase* achievement) const;
    // The skin's achievement must be a wrapper; it then shows the given achievement.
    bool TryConnectAchievementAndSkin(Skin* skin, std::shared_ptr<AchievementSystem::Achievement> achievement);

    // The selector screen, made from skinSelectorTemplate on first use.
    void ShowSelector();
    void HideSelector();
    SkinSelector* Selector();

    // Development command "Reset SkinData": forgets the stored selection; the flags in
    // memory stay until the next load.
    void ResetData();
    const SkinData& Data() const { return data; }
    // Reads the stored selection again (a restart does this in Init).
    void LoadData();

    static void Reflect(engine::TypeTable<SkinManager>& t) {
        t.Field("skinSelectorTemplate", &SkinManager::skinSelectorTemplate);
        t.Field("skinGroups", &SkinManager::skinGroups);
    }

private:
    friend class SettingsObject<SkinManager>;
    SkinManager() = default;

    void InitSkins();
    // Resolves a skin's authored references; false (reported) when one does not resolve.
    bool ResolveSkin(Skin& skin, const std::string& where) const;
    void SaveData();
    SkinGroup* GroupOf(const Skin& skin) const;

    engine::Template* skinSelectorTemplate = nullptr;
    engine::WeakRef<SkinSelector> selector;
    std::vector<std::shared_ptr<SkinGroup>> skinGroups;
    SkinData data;
};

}  // namespace zk
