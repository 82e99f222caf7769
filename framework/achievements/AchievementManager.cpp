/*
 * Decides when authored achievements unlock and keeps their flags in step with an encrypted list
 * of unlocked keys. A check collects the locked entries the player's records now complete, marks
 * them, saves the keys in one write, and only then reports to analytics and raises the event. A
 * purchase spends the coins first, then marks, saves and reports in the same order, but raises no
 * event. The key list is what survives a restart; the flags are rebuilt from it by LoadData, which
 * must run before the first check.
 */
#include "framework/achievements/AchievementManager.h"

#include <algorithm>

#include "framework/achievements/InGameItemLogger.h"
#include "framework/analytics/AnalyticsAdapter.h"
#include "framework/analytics/DefaultEventKeys.h"
#include "framework/storage/IOUtility.h"
#include "framework/user/AchievementHooks.h"
#include "framework/user/UserDataManager.h"

namespace zk {

void AchievementManager::Init() {
    if (IsInitialized()) return;
    // Set before the work below, so a call to Init made from within it, for instance by a
    // listener, returns at once.
    SetIsInitialized(true);
    // An entry that could not be read (unknown class) was reported with the file; drop it.
    std::erase(achievements, nullptr);
    // The user-data side reaches this manager only through these callbacks. They look up
    // Instance() when called and capture nothing.
    auto& hooks = AchievementHooks::Current();
    hooks.CheckLoginAchievements = [] { AchievementManager::Instance().CheckLoginAchievements(); };
    hooks.CheckGameAchievements = [] { AchievementManager::Instance().CheckGameAchievements(); };
    hooks.LogItemGain = [](const std::string& coinKey, int64_t amount) {
        InGameItemLogger::Instance().GetVirtualCoin(coinKey, static_cast<int>(amount));
    };
    // Must precede the check, which skips entries already marked unlocked. The other way round,
    // earlier unlocks would be reported again and the save would replace the stored keys before
    // they were read.
    LoadData();
    CheckAllAchievements();
}

void AchievementManager::CheckAllAchievements() {
    // Both lists are complete before the first unlock happens. They cannot share an entry, as the
    // login and game checks look for different types.
    UnlockAchievements({CompletedLoginAchievements(), CompletedGameAchievements()});
}
void AchievementManager::CheckLoginAchievements() { UnlockAchievements({CompletedLoginAchievements()}); }
void AchievementManager::CheckGameAchievements() { UnlockAchievements({CompletedGameAchievements()}); }

void AchievementManager::FindCompletedAchievements(Achievement::AchievementType type, int value,
                                                   const std::string& key,
                                                   std::vector<Achievement*>& out) const {
    // Matches are appended and out is not cleared, so a caller can gather several types in one
    // list. Within one call they follow the authored order.
    for (auto& entry : achievements) {
        auto* a = dynamic_cast<Achievement*>(entry.get());
        if (!a || a->IsUnlocked() || a->type != type) continue;
        if (a->IsCompleted(value, key)) out.push_back(a);
    }
}

std::vector<Achievement*> AchievementManager::CompletedLoginAchievements() const {
    auto& u = UserDataManager::Instance();
    std::vector<Achievement*> list;
    FindCompletedAchievements(Achievement::AchievementType::TotalLoginDays, u.GetTotalLoginDays(), "", list);
    FindCompletedAchievements(Achievement::AchievementType::ContinuousLoginDays,
                              u.GetContinuousLoginDays(), "", list);
    return list;
}

std::vector<Achievement*> AchievementManager::CompletedGameAchievements() const {
    auto& u = UserDataManager::Instance();
    using T = Achievement::AchievementType;
    std::vector<Achievement*> list;
    FindCompletedAchievements(T::TotalGames, u.GetTotalGames(), "", list);
    FindCompletedAchievements(T::BestScore, u.GetBestScore(), "", list);
    FindCompletedAchievements(T::TotalScore, u.GetTotalScore(), "", list);
    FindCompletedAchievements(T::TotalContinueTimes, u.GetTotalContinues(), "", list);
    // Only counters present in the player's data are visited. An achievement on a counter that is
    // absent there stays locked even if its threshold is 0.
    for (auto& [name, v] : u.AllExtensionValues()) {
        FindCompletedAchievements(T::TotalExtensionParam, v.Total, name, list);
        FindCompletedAchievements(T::BestExtensionParam, v.Best, name, list);
    }
    return list;
}

void AchievementManager::AddKey(const std::string& key) {
    auto& keys = data.UnlockedAchievementKeys;
    // Equal achievements share one key; it is stored once.
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
}

void AchievementManager::UnlockAchievements(std::initializer_list<std::vector<Achievement*>> checks) {
    // Saved first, in one write, so what is reported as unlocked is never newer than the
    // saved record (with the writer thread running, the save is queued in order and reaches
    // the disk as every other save does).
    bool unlocked = false;
    for (const auto& list : checks)
        for (Achievement* a : list) {
            AddKey(a->GetKey(false));
            // Set for the whole batch before any listener runs, so a listener that starts another
            // check does not find the same achievements again.
            a->isUnlocked = true;
            unlocked = true;
        }
    // A check that unlocked nothing costs no write, yet the loop below still raises its event with
    // an empty list.
    if (unlocked) SaveData();
    for (const auto& list : checks) {
        for (Achievement* a : list)
            AnalyticsManager::Instance().SendEvent(DefaultEventKeys::UnlockAchievementKey(), a->GetKey(true));
        OnAchievementUnlocked.Raise(list);
    }
}

bool AchievementManager::TryPurchaseAchievement(const std::string& itemName) {
    for (auto& entry : achievements) {
        auto* item = dynamic_cast<PayCoinAchievement*>(entry.get());
        // Entries sharing a name are bought one after another in authored order. Only the first
        // locked one is tried: if its price is not met, a cheaper one further on is not
        // considered.
        if (item && !item->IsUnlocked() && item->itemName == itemName) return TryPurchaseAchievement(item);
    }
    return false;
}

bool AchievementManager::TryPurchaseAchievement(PayCoinAchievement* item) {
    if (!item) return false;
    auto& u = UserDataManager::Instance();
    VirtualCoin coin = u.GetVirtualCoin(item->paramName);
    // Payment is the gate: when it fails, the flag, the key list and the saved data are left as
    // they were.
    if (!u.SpendVirtualCoin(coin, item->value)) return false;
    item->isUnlocked = true;
    const std::string key = item->GetKey(true);
    AddKey(key);
    // Saved before the analytics event, so a purchase is on record before it is reported. The
    // buyer learns the outcome from the return value.
    SaveData();
    AnalyticsManager::Instance().SendEvent(DefaultEventKeys::UnlockAchievementKey(), key);
    return true;
}

bool AchievementManager::IsUnlocked(AchievementBase* achievement) const {
    if (!achievement) return true;
    const auto& keys = data.UnlockedAchievementKeys;
    // Consults the stored keys and not the entry's flag, so an equal achievement that shares the
    // key reads as unlocked too.
    return std::find(keys.begin(), keys.end(), achievement->GetKey(false)) != keys.end();
}

std::shared_ptr<AchievementBase> AchievementManager::Find(const std::string& key) const {
    for (auto& a : achievements)
        if (a->GetKey(false) == key) return a;
    return nullptr;
}

void AchievementManager::LoadData() {
    // All flags are cleared first, so after a reload they reflect the stored list alone and
    // nothing left from before.
    for (auto& a : achievements) a->isUnlocked = false;
    auto loaded = EncryptedPrefs::LoadEncryptedObjectOrSetAside<AchievementData>(AchievementDataKey);
    // When nothing could be loaded the list starts empty, and the next check unlocks whatever the
    // records already meet.
    data = loaded ? std::move(*loaded) : AchievementData();
    // Every configured achievement with a stored key: equal achievements share their key.
    // A stored key that matches none (a removed achievement) stays stored.
    for (const std::string& k : data.UnlockedAchievementKeys)
        for (auto& a : achievements)
            if (a->GetKey(false) == k) a->isUnlocked = true;
}

void AchievementManager::SaveData() { EncryptedPrefs::SaveEncryptedObject(AchievementDataKey, data); }

void AchievementManager::ResetData() {
    EncryptedPrefs::DeleteEncryptedKey(AchievementDataKey);
    EncryptedPrefs::Save();  // the reset holds after a restart too
    // The copy in memory has to go as well, or the next save would write the old keys back. The
    // flags below are cleared because a check passes over entries still marked unlocked.
    data = AchievementData();
    for (auto& a : achievements) a->isUnlocked = false;
}

}  // namespace zk
