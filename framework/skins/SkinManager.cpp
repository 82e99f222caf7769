/*
 * Turns the authored skin groups into usable skins, lays the stored selection over them, and saves
 * every later selection. The isSelected and isUsed flags on the skins are the working state;
 * SkinData is only their stored form, filled from the flags on each save and applied to them on
 * each load. Init has to run before stored selections take effect. Lookups assume that skinGroups
 * holds no null group or skin, which InitSkins sees to for authored data; groups passed to
 * SetSkinGroups must keep the same rule.
 */
#include "framework/skins/SkinManager.h"

#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "framework/achievements/AchievementManager.h"
#include "framework/achievements/AchievementSystem.h"
#include "framework/analytics/AnalyticsAdapter.h"
#include "framework/analytics/DefaultEventKeys.h"
#include "framework/skins/SkinSelector.h"
#include "framework/storage/IOUtility.h"

namespace zk {

void SkinManager::Init() {
    if (IsInitialized()) return;
    SetIsInitialized(true);
    // The order matters: ResolveSkin looks achievements up by key, and LoadData matches the full
    // names that InitSkins builds. InitSkins also clears the flags, so running it after LoadData
    // would lose the selection.
    AchievementManager::Instance().Init();
    InitSkins();
    LoadData();
}

// All three references are tried before the result is given, so one run reports every broken one.
// An empty reference is no error and leaves its pointer as it was. After a false result the skin
// may be half resolved, and InitSkins drops it.
bool SkinManager::ResolveSkin(Skin& skin, const std::string& where) const {
    engine::ReadContext c;
    c.file = engine::Resources::FileFor(std::string(SettingsDirectory) + "/SkinManager").string();
    c.path.push_back(where);
    int before = c.errors;
    if (!skin.objPath.empty()) {
        engine::ReadContext::Scope s(c, "obj");
        skin.obj = engine::Resources::Load<engine::Material>(skin.objPath);
        if (!skin.obj) {
            c.Error("material \"" + skin.objPath + "\" not found");
        } else if (auto json = engine::Resources::LoadJson(skin.objPath)) {
            // A material whose texture is missing loads without it; that is not this skin.
            auto t = json->find("texture");
            // This is an error only if the material's JSON names a texture and the loaded material
            // has none; a material that names no texture passes.
            if (t != json->end() && t->is_string() && !skin.obj->texture)
                c.Error("texture \"" + t->get<std::string>() + "\" of material \"" + skin.objPath +
                        "\" not found");
        }
    }
    if (!skin.thumbnailPath.empty()) {
        engine::ReadContext::Scope s(c, "thumbnail");
        skin.thumbnail = engine::Resources::Load<engine::Sprite>(skin.thumbnailPath);
        if (!skin.thumbnail) c.Error("sprite \"" + skin.thumbnailPath + "\" not found");
        else if (!skin.thumbnail->texture) c.Error("sprite \"" + skin.thumbnailPath + "\" has no texture");
    }
    // A skin with no achievement counts as default and free, so an unknown key has to fail here
    // instead of leaving the pointer null.
    if (!skin.achievementKey.empty()) {
        engine::ReadContext::Scope s(c, "achievement");
        skin.achievement = AchievementManager::Instance().Find(skin.achievementKey);
        if (!skin.achievement) c.Error("no achievement with the key \"" + skin.achievementKey + "\"");
    }
    if (c.errors != before) {
        engine::Log::Error(c.file + ": " + where + ": skin left out");
        return false;
    }
    return true;
}

// Kept skins go to a separate list and null groups are erased only at the end, so g and i stay the
// authored positions and the reported paths match the settings file. If Skins[0] is dropped, the
// next one is still reported as Skins[1].
void SkinManager::InitSkins() {
    for (size_t g = 0; g < skinGroups.size(); ++g) {
        auto& group = skinGroups[g];
        if (!group) continue;
        std::vector<std::shared_ptr<Skin>> kept;
        for (size_t i = 0; i < group->Skins.size(); ++i) {
            auto& skin = group->Skins[i];
            if (!skin) continue;
            const std::string where =
                "skinGroups[" + std::to_string(g) + "].Skins[" + std::to_string(i) + "]";
            if (!ResolveSkin(*skin, where)) continue;
            skin->isSelected = false;
            skin->isUsed = false;
            // This follows ResolveSkin because the name is taken from the resolved material.
            skin->SetFullName(group->Part);
            kept.push_back(skin);
        }
        group->Skins = std::move(kept);
    }
    std::erase(skinGroups, nullptr);
}

SkinGroup* SkinManager::GetSkinGroup(const std::string& part) const {
    for (auto& g : skinGroups)
        if (g->Part == part) return g.get();
    return nullptr;
}

// The search by address comes first, so a skin is matched to its own group even if two groups
// share a part. A skin held by no group falls back to the first group with its part.
SkinGroup* SkinManager::GroupOf(const Skin& skin) const {
    for (auto& g : skinGroups)
        for (auto& s : g->Skins)
            if (s.get() == &skin) return g.get();
    return GetSkinGroup(skin.Part());
}

bool SkinManager::ContainsNew() const {
    for (auto& g : skinGroups)
        if (g->ContainsNew()) return true;
    return false;
}

// Each Selected name sets the flag on its match and clears it on the rest of the group, so the
// last stored name for a part wins. Used names only add flags. Groups with no stored name keep the
// flags they had.
void SkinManager::LoadData() {
    auto loaded = EncryptedPrefs::LoadEncryptedObjectOrSetAside<SkinData>(SkinDataKey);
    data = loaded ? std::move(*loaded) : SkinData();
    // A stored name of a part or skin that no longer exists is ignored.
    for (const std::string& f : data.Selected)
        if (SkinGroup* g = GetSkinGroup(Skin::GetPart(f)))
            for (auto& s : g->Skins) s->isSelected = s->FullName() == f;
    for (const std::string& f : data.Used)
        if (SkinGroup* g = GetSkinGroup(Skin::GetPart(f)))
            for (auto& s : g->Skins)
                if (s->FullName() == f) s->isUsed = true;
}

// The lists are rebuilt from the flags, so names of skins that are no longer in a group drop out
// of storage at the next save.
void SkinManager::SaveData() {
    data.Selected.clear();
    data.Used.clear();
    for (auto& g : skinGroups)
        for (auto& s : g->Skins) {
            if (s->isSelected) data.Selected.push_back(s->FullName());
            if (s->isUsed) data.Used.push_back(s->FullName());
        }
    EncryptedPrefs::SaveEncryptedObject(SkinDataKey, data);
}

bool SkinManager::SelectSkin(Skin* skin) {
    if (!skin || !skin->IsAvailable()) return false;
    // This is read before the flags change; afterwards a repeated selection would look the same as
    // a new one.
    bool changed = !skin->isSelected;
    if (SkinGroup* g = GroupOf(*skin))
        for (auto& s : g->Skins)
            if (s.get() != skin) s->isSelected = false;
    skin->isSelected = true;
    skin->isUsed = true;
    if (changed) {
        AnalyticsManager::Instance().SendEvent(DefaultEventKeys::ChangeSkinKey(), skin->FullName());
        // Handlers already see the new flags, but the data is stored only after they return.
        onChangeSkin.Raise(*skin);
    }
    SaveData();
    return true;
}

Skin* SkinManager::GetSelectedSkin(const std::string& part) const {
    SkinGroup* g = GetSkinGroup(part);
    if (!g) return nullptr;
    // A selected skin that is locked is passed over but keeps its flag, so it is returned again
    // once its achievement is unlocked.
    for (auto& s : g->Skins)
        if (s->IsSelected() && s->IsAvailable()) return s.get();
    for (auto& s : g->Skins)
        if (s->IsDefault()) return s.get();
    return nullptr;
}

// Achievements are compared by address; passing null returns the default skins.
std::vector<Skin*> SkinManager::GetSkinsWithAchievement(const AchievementBase* achievement) const {
    std::vector<Skin*> out;
    for (auto& g : skinGroups)
        for (auto& s : g->Skins)
            if (s->Achievement().get() == achievement) out.push_back(s.get());
    return out;
}

bool SkinManager::TryConnectAchievementAndSkin(Skin* skin,
                                               std::shared_ptr<AchievementSystem::Achievement> achievement) {
    // A null skin, a default skin and a skin with another kind of achievement all end up as a null
    // wrapper and fail the same way.
    auto* wrapper = skin ? dynamic_cast<AchievementWrapper*>(skin->Achievement().get()) : nullptr;
    if (!wrapper) {
        engine::Log::Warning("SkinManager: the skin's achievement is not a wrapper: " +
                             (skin ? skin->FullName() : std::string("no skin")));
        return false;
    }
    wrapper->NewAchievement = std::move(achievement);
    return true;
}

SkinSelector* SkinManager::Selector() {
    // The screen is held weakly, so it is made again when the reference no longer yields one.
    if (SkinSelector* s = selector.Get()) return s;
    if (!skinSelectorTemplate) {
        engine::Log::Error("SkinManager: no skinSelectorTemplate to show the skins with");
        return nullptr;
    }
    engine::GameObject* go = engine::Instantiate(*skinSelectorTemplate);
    SkinSelector* s = go ? go->GetComponentInChildren<SkinSelector>(true) : nullptr;
    if (!s) {
        engine::Log::Error("SkinManager: the skinSelectorTemplate holds no SkinSelector");
        return nullptr;
    }
    selector = s;
    return s;
}

void SkinManager::ShowSelector() {
    if (SkinSelector* s = Selector()) s->Show();
}

void SkinManager::HideSelector() {
    // This asks the reference directly instead of calling Selector(), so hiding never creates a
    // screen.
    if (SkinSelector* s = selector.Get()) s->Hide();
}

// The flags on the skins are not touched, so a later SaveData writes them out again.
void SkinManager::ResetData() {
    EncryptedPrefs::DeleteEncryptedKey(SkinDataKey);
    EncryptedPrefs::Save();  // the reset holds after a restart too
    data = SkinData();
}

}  // namespace zk
