#pragma once
// Cosmetic skins, grouped by the part they dress. A skin without an achievement is a
// default (free) skin; any other becomes available once its achievement is unlocked.
//
// Authored in the skin manager's settings asset:
//   {"Part": "Rope", "Skins": [
//     {"obj": "Game/Materials/Rope", "thumbnail": "Game/Sprites/SkinRope"},
//     {"obj": "Game/Materials/RopeGold", "thumbnail": "Game/Sprites/SkinRopeGold",
//      "achievement": "TotalGames_GTE_10"}]}
// "obj" is the skin's material (its name is the skin's name); "achievement" is the key of
// an achievement of the achievement manager's list.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "framework/achievements/Achievement.h"

namespace zk {

class Skin {
public:
    const std::string& FullName() const { return fullName; }
    const std::string& Name() const { return name; }
    const std::string& Part() const { return part; }
    const std::shared_ptr<AchievementBase>& Achievement() const { return achievement; }
    engine::Material* Obj() const { return obj; }
    engine::Sprite* Thumbnail() const { return thumbnail; }
    bool IsSelected() const { return isSelected; }
    bool IsUsed() const { return isUsed; }

    // Part = part; Name = the object's name ("NULL" without one); FullName = Part/Name.
    void SetFullName(const std::string& part);
    // The part of a full name: the text before the first "/".
    static std::string GetPart(const std::string& fullName);

    bool IsDefault() const { return !achievement; }
    bool IsAvailable() const { return IsDefault() || achievement->IsUnlocked(); }
    bool IsNew() const { return IsAvailable() && !isUsed; }
    // Empty for a default skin, else the achievement's description.
    std::string GetAchievementText() const;

    // Authored references, resolved by the skin manager.
    std::string objPath;
    std::string thumbnailPath;
    std::string achievementKey;

    static void Reflect(engine::TypeTable<Skin>& t) {
        t.Field("obj", &Skin::objPath);
        t.Field("thumbnail", &Skin::thumbnailPath);
        t.Field("achievement", &Skin::achievementKey);
    }

    // Code-built skins (tests, game code).
    void SetObj(engine::Material* m) { obj = m; }
    void SetThumbnail(engine::Sprite* s) { thumbnail = s; }
    void SetAchievement(std::shared_ptr<AchievementBase> a) { achievement = std::move(a); }

private:
    friend class SkinManager;
    std::string fullName;
    std::string name;
    std::string part;
    std::shared_ptr<AchievementBase> achievement;
    engine::Material* obj = nullptr;
    engine::Sprite* thumbnail = nullptr;
    bool isSelected = false;
    bool isUsed = false;
};

}  // namespace zk

namespace engine {
// A skin entry with a field that cannot be read is left out (null), not kept with
// defaults: without its achievement it would be a free skin.
template <>
struct JsonTraits<std::shared_ptr<zk::Skin>> {
    static void Read(const Json& j, std::shared_ptr<zk::Skin>& v, ReadContext& c);
    static void Write(const std::shared_ptr<zk::Skin>& v, Json& out);
};
}  // namespace engine

namespace zk {

struct SkinGroup {
    std::string Part;
    std::vector<std::shared_ptr<Skin>> Skins;

    bool ContainsNew() const;
    // Available skins / all skins; 0 for a group without skins.
    float GetAvailableRatio() const;
    std::string GetAvailableRatioText() const;
    int AvailableCount() const;

    static void Reflect(engine::TypeTable<SkinGroup>& t) {
        t.Field("Part", &SkinGroup::Part);
        t.Field("Skins", &SkinGroup::Skins);
    }
};

// The stored selection: full names of the selected and of the ever used skins.
struct SkinData {
    std::vector<std::string> Selected;
    std::vector<std::string> Used;
    static void Reflect(engine::TypeTable<SkinData>& t) {
        t.Field("Selected", &SkinData::Selected);
        t.Field("Used", &SkinData::Used);
    }
};

}  // namespace zk
