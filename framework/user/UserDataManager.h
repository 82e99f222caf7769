#pragma once
// The player's lifetime record: plays in total and since launch, login days, install time,
// best and total score, continues, named counters and virtual coin balances. Loaded in
// Init, saved (and flushed) after every change.
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "framework/core/SettingsObject.h"
#include "framework/user/UserData.h"

namespace zk {

class UserDataManager : public SettingsObject<UserDataManager> {
public:
    static constexpr const char* UserDataKey = "UserData";

    void Init() override;
    // Counts the launch; true when it is on a new calendar day.
    bool Login();
    void SaveData();
    // Development command "Reset UserData": forgets the stored record (nothing is written
    // until the next save).
    void ResetData();

    // Throws std::invalid_argument("Must greater than 0") for a negative delta.
    int IncrementGamePlayCount(int delta);
    void IncrementContinueCount(int delta);

    int GetTotalGames() const { return data.TotalGames; }
    int GetCurrentGames() const { return currentGames; }
    int GetTotalLoginDays() const { return data.TotalLoginDays; }
    int GetContinuousLoginDays() const { return data.ContinuousLoginDays; }
    int GetBestScore() const { return data.BestScore; }
    int GetTotalScore() const { return data.TotalScore; }
    int GetTotalContinues() const { return data.TotalContinues; }
    std::chrono::milliseconds GetTimeSpanFromInstall() const;

    int GetTotalValue(const std::string& key) const { return data.GetTotal(key, 0); }
    int GetBestValue(const std::string& key) const { return data.GetBest(key, 0); }
    std::map<std::string, ExtensionValue> AllExtensionValues() const { return data.KeyToValue(); }

    // The first coin of that kind; a new kind is appended (and stored with the next save).
    VirtualCoin GetVirtualCoin(const std::string& key);
    void EarnVirtualCoin(VirtualCoin coin, int value);
    bool SpendVirtualCoin(VirtualCoin coin, int value);

    [[deprecated("Use ScoreManager instead")]] bool RegisterScore(int score, int continueCount);
    [[deprecated("Use the appropriate Manager or the class in ZK.Storages instead")]] bool
    RegisterParameter(const std::string& key, int param, BestIs bestIs);
    [[deprecated("Use AllExtensionValues instead")]] const std::vector<std::string>&
    ExtensionValueKeys() const {
        return data.ExtensionValueKeys;
    }
    [[deprecated("Use AllExtensionValues instead")]] std::vector<int> BestExtensionValue() const;
    [[deprecated("Use AllExtensionValues instead")]] std::vector<int> TotalExtensionValue() const;

    // The score-group name of p over the ascending bounds: "0~10", "11~20", ..., "51~".
    std::string ScoreGroupName(int p) const;

    const UserData& Data() const { return data; }

    static void Reflect(engine::TypeTable<UserDataManager>& t) {
        t.Field("scoreGroups", &UserDataManager::scoreGroups);
    }

private:
    friend class SettingsObject<UserDataManager>;
    UserDataManager() = default;
    void CheckGameAchievements();

    std::vector<int> scoreGroups{10, 20, 30, 40, 50};
    int currentGames = 0;
    UserData data;
};

}  // namespace zk
