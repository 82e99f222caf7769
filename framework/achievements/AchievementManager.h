#pragma once
// The authored achievement list: each entry unlocks once and for good when the player's
// records meet it (checked after each login and each counted play), or, for a shop item,
// when its price is paid in virtual coins. Unlocked keys are stored encrypted under
// "AchievementDataKey"; every unlock is reported to analytics and raised to the game.
//
//   zk::AchievementManager::Instance().OnAchievementUnlocked.Subscribe(
//       [](const std::vector<zk::Achievement*>& unlocked) { ... });
//   zk::AchievementManager::Instance().TryPurchaseAchievement("GoldRope");
//
// Init installs the checks the user-data manager asks for after a login or a play.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "framework/achievements/Achievement.h"
#include "framework/core/SettingsObject.h"

namespace zk {

struct AchievementData {
    std::vector<std::string> UnlockedAchievementKeys;
    static void Reflect(engine::TypeTable<AchievementData>& t) {
        t.Field("UnlockedAchievementKeys", &AchievementData::UnlockedAchievementKeys);
    }
};

class AchievementManager : public SettingsObject<AchievementManager> {
public:
    static constexpr const char* AchievementDataKey = "AchievementDataKey";

    // Raised after every check with the achievements it unlocked (also none), once they are
    // stored. CheckAllAchievements is two checks (login, then game) stored in one write.
    engine::Event<const std::vector<Achievement*>&> OnAchievementUnlocked;

    void Init() override;
    void CheckAllAchievements();
    void CheckLoginAchievements();
    void CheckGameAchievements();
    // The first locked shop item of that name; false when there is none or the coins do
    // not suffice (then nothing changes).
    bool TryPurchaseAchievement(const std::string& itemName);
    bool TryPurchaseAchievement(PayCoinAchievement* item);
    // Whether the achievement's key is stored as unlocked; true for none.
    bool IsUnlocked(AchievementBase* achievement) const;
    // Development command "Reset AchievementData": forgets the stored keys and locks every
    // achievement; nothing is written until the next unlock. The next check unlocks (and
    // reports) again every achievement whose threshold is already met: that is what the
    // command is for.
    void ResetData();

    const std::vector<std::shared_ptr<AchievementBase>>& Achievements() const { return achievements; }
    // The first configured achievement with that key, or nothing.
    std::shared_ptr<AchievementBase> Find(const std::string& key) const;
    const AchievementData& Data() const { return data; }

    static void Reflect(engine::TypeTable<AchievementManager>& t) {
        t.Field("achievements", &AchievementManager::achievements);
    }

private:
    friend class SettingsObject<AchievementManager>;
    AchievementManager() = default;

    void LoadData();
    void SaveData();
    // Locked Achievements (not shop items or wrappers) of that type completed by value.
    void FindCompletedAchievements(Achievement::AchievementType type, int value,
                                   const std::string& key, std::vector<Achievement*>& out) const;
    std::vector<Achievement*> CompletedLoginAchievements() const;
    std::vector<Achievement*> CompletedGameAchievements() const;
    // Stores what the checks unlocked (one write, none when nothing), then reports each check.
    void UnlockAchievements(std::initializer_list<std::vector<Achievement*>> checks);
    void AddKey(const std::string& key);

    std::vector<std::shared_ptr<AchievementBase>> achievements;
    AchievementData data;
};

}  // namespace zk
