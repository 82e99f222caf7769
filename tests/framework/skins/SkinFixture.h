#pragma once
// Authored achievements, materials, thumbnails and skin groups for the skin tests: a rope
// group (a default, one unlocked by ten plays, one bought for 100 coins) and an enemy
// group (a default and one unlocked by ten plays).
#include <string>

#include "engine/EngineTypes.h"
#include "framework/startup/FrameworkTypes.h"
#include "framework/skins/SkinManager.h"
#include "tests/framework/achievements/AchievementFixture.h"

namespace zk::testing {

class SkinFixture : public AchievementFixture {
protected:
    void SetUp() override {
        AchievementFixture::SetUp();
        engine::RegisterEngineTypes();
        zk::RegisterFrameworkTypes();
        Asset("Settings/AchievementManager", R"({"achievements":[
            {"achievementType":2,"compare":4,"value":10},
            {"type":"PayCoinAchievement","itemName":"GoldRope","paramName":"default","value":100}]})");
        for (const char* m : {"Rope", "RopeRed", "RopeGold", "Shirt", "ShirtBlue", "Extra1", "Extra2"})
            Asset(std::string("Test/") + m, R"({"type":"Material","color":"#ff0000ff"})");
        Asset("Test/Thumb", R"({"type":"Sprite","texture":"Game/Textures/Rounded"})");
        Skins(DefaultGroups());
    }
    static std::string DefaultGroups() {
        return R"([{"Part":"Rope","Skins":[
            {"obj":"Test/Rope","thumbnail":"Test/Thumb"},
            {"obj":"Test/RopeRed","thumbnail":"Test/Thumb","achievement":"TotalGames_GTE_10"},
            {"obj":"Test/RopeGold","thumbnail":"Test/Thumb","achievement":"ShopItem_GoldRope_default_100"}]},
          {"Part":"Enemy","Skins":[
            {"obj":"Test/Shirt","thumbnail":"Test/Thumb"},
            {"obj":"Test/ShirtBlue","thumbnail":"Test/Thumb","achievement":"TotalGames_GTE_10"}]}])";
    }
    void Skins(const std::string& groups, const std::string& extra = "") {
        Asset("Settings/SkinManager", "{" + extra + "\"skinGroups\":" + groups + "}");
    }
    Skin* Find(const std::string& fullName) {
        for (auto& g : SkinManager::Instance().GetSkinGroups())
            for (auto& s : g->Skins)
                if (s->FullName() == fullName) return s.get();
        return nullptr;
    }
};

}  // namespace zk::testing
