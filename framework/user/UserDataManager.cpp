/*
 * Keeps one player record in memory in step with its encrypted stored copy. Init has to come
 * first, because it replaces the record and sorts the bounds that ScoreGroupName walks. Game
 * counts, scores and parameters follow one path: change the record, save it whole, send analytics
 * if the method has any, then run the game achievement hook. Coins change through shared handles
 * and are saved without a hook.
 */
#include "framework/user/UserDataManager.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "framework/analytics/AnalyticsAdapter.h"
#include "framework/analytics/DefaultEventKeys.h"
#include "framework/storage/IOUtility.h"
#include "framework/user/AchievementHooks.h"

namespace zk {

namespace {
// Days since 0001-01-01 of a calendar date (proleptic Gregorian), for day differences that
// work from the minimum date on.
long long DayNumber(const engine::LocalDate& d) {
    long long y = d.year, m = d.month;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year.
    if (m <= 2) {
        y -= 1;
        m += 12;
    }
    // The month term is the days before month m counted from March: 0 for March, 31 for April, 337
    // for February. The constant offset (0001-01-01 gives 307) cancels out in a difference.
    return 365 * y + y / 4 - y / 100 + y / 400 + (153 * (m - 3) + 2) / 5 + d.day;
}

engine::LocalDate NowLocal() { return engine::Clock::ToLocal(engine::Clock::Now()); }

// A stored date reads as a date, and is either the "never" marker or one the clock can hold.
bool UsableDate(const std::string& text) {
    auto d = UserData::ParseDate(text);
    return d && (*d == UserData::MinDate || engine::Clock::FromLocalInRange(*d));
}

long long SecondsOfDay(const engine::LocalDate& d) { return d.hour * 3600LL + d.minute * 60LL + d.second; }
}  // namespace

void UserDataManager::Init() {
    if (IsInitialized()) return;
    SetIsInitialized(true);
    auto loaded = EncryptedPrefs::LoadEncryptedObjectOrSetAside<UserData>(UserDataKey);
    // A record whose dates cannot be read is unusable as well: keep it aside, start afresh.
    if (loaded && (!UsableDate(loaded->firstLongDateString) ||
                   !UsableDate(loaded->lastLongDateString))) {
        EncryptedPrefs::SetAsideUnreadable(UserDataKey,
                                           "a login date does not read as a date the clock can hold");
        loaded.reset();
    }
    data = loaded ? std::move(*loaded) : UserData();
    std::sort(scoreGroups.begin(), scoreGroups.end());
    // FirstLoginDate throws on unreadable text, so the date check above must come before this. The
    // install date is stamped once and saved at once.
    if (data.FirstLoginDate() == UserData::MinDate) {
        data.SetFirstLoginDate(NowLocal());
        SaveData();
    }
}

bool UserDataManager::Login() {
    engine::LocalDate now = NowLocal();
    long long days = DayNumber(now) - DayNumber(data.LastLoginDate());
    bool result = false;
    // Calendar days count, not elapsed hours: 23:59 and then 00:01 gives 1 and extends the streak,
    // while a gap of 2 or more restarts it at 1. Zero or a negative difference leaves both
    // counters alone.
    if (days >= 1) {
        data.TotalLoginDays += 1;
        data.ContinuousLoginDays = days == 1 ? data.ContinuousLoginDays + 1 : 1;
        result = true;
    }
    data.SetLastLoginDate(now);
    SaveData();
    if (auto& check = AchievementHooks::Current().CheckLoginAchievements) check();
    return result;
}

void UserDataManager::SaveData() { EncryptedPrefs::SaveEncryptedObject(UserDataKey, data); }

void UserDataManager::ResetData() {
    EncryptedPrefs::DeleteEncryptedKey(UserDataKey);
    // currentGames keeps its value, and the first login date is not stamped again here, since only
    // Init does that.
    data = UserData();
}

void UserDataManager::CheckGameAchievements() {
    if (auto& check = AchievementHooks::Current().CheckGameAchievements) check();
}

int UserDataManager::IncrementGamePlayCount(int delta) {
    if (delta < 0) throw std::invalid_argument("Must greater than 0");
    if (delta == 0) return data.TotalGames;
    currentGames = engine::SaturatingAdd(currentGames, delta);
    data.TotalGames = engine::SaturatingAdd(data.TotalGames, delta);
    SaveData();
    CheckGameAchievements();
    return data.TotalGames;
}

void UserDataManager::IncrementContinueCount(int delta) {
    if (delta < 0) throw std::invalid_argument("Must greater than 0");
    if (delta == 0) return;
    data.TotalContinues = engine::SaturatingAdd(data.TotalContinues, delta);
    SaveData();
    CheckGameAchievements();
}

std::chrono::milliseconds UserDataManager::GetTimeSpanFromInstall() const {
    // Local now minus the first login, as calendar arithmetic: also right from the minimum
    // date (after ResetData), which no time point can hold.
    engine::SystemTime nowTime = engine::Clock::Now();
    engine::LocalDate now = engine::Clock::ToLocal(nowTime);
    engine::LocalDate first = data.FirstLoginDate();
    // First login at 23:59:50 and now 00:00:10 the next day: 86400 + 10 - 86390 = 20 seconds.
    long long seconds = (DayNumber(now) - DayNumber(first)) * 86400LL + SecondsOfDay(now) - SecondsOfDay(first);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(nowTime.time_since_epoch()).count() % 1000;
    // The remainder is negative before 1970, so -250 becomes 750.
    if (ms < 0) ms += 1000;
    return std::chrono::milliseconds(seconds * 1000 + ms);
}

VirtualCoin UserDataManager::GetVirtualCoin(const std::string& key) {
    for (auto& c : data.VirtualCoins)
        if (c.Key() == key) return c;
    data.VirtualCoins.emplace_back(key);
    return data.VirtualCoins.back();
}

void UserDataManager::EarnVirtualCoin(VirtualCoin coin, int value) {
    // The by-value coin shares its state with the record's coin, so the save picks up the change.
    // A coin that is not in the record would change without being stored.
    coin.EarnVirtualCoin(value);
    SaveData();
}

bool UserDataManager::SpendVirtualCoin(VirtualCoin coin, int value) {
    bool ok = coin.SpendVirtualCoin(value);
    if (ok) SaveData();
    return ok;
}

std::string UserDataManager::ScoreGroupName(int p) const {
    int lower = 0;
    for (int g : scoreGroups) {
        // Needs ascending bounds. For p = 11 the bound 10 is passed and lower becomes 11, then 20
        // matches: "11~20". A negative p falls in the first group.
        if (g >= p) return engine::Format("{0}~{1}", lower, g);
        lower = g + 1;
    }
    return engine::Format("{0}~", lower);
}

bool UserDataManager::RegisterScore(int score, int continueCount) {
    currentGames += 1;
    data.TotalGames += 1;
    // A tie is not a new best, nor is a first score of 0.
    bool isBest = data.BestScore < score;
    if (isBest) data.BestScore = score;
    data.TotalScore += score;
    if (continueCount >= 1)
        data.TotalContinues += continueCount;
    else
        continueCount = 0;
    SaveData();
    std::string group = ScoreGroupName(score);
    auto& analytics = AnalyticsManager::Instance();
    analytics.SendEvent(DefaultEventKeys::PostScoreKey(), score, group, continueCount);
    if (isBest) analytics.SendEvent(DefaultEventKeys::PostBestScoreKey(), score);
    CheckGameAchievements();
    return isBest;
}

bool UserDataManager::RegisterParameter(const std::string& key, int param, BestIs bestIs) {
    bool isBest;
    if (ExtensionValue* v = data.Find(key)) {
        isBest = v->RegisterNewParam(param, bestIs);
    } else {
        // The first value is the best under either rule; comparing it with a default Best of 0
        // would make a positive value lose under Least.
        data.AddValue(key, ExtensionValue{param, param});
        isBest = true;
    }
    SaveData();
    auto& analytics = AnalyticsManager::Instance();
    analytics.SendEvent(*DefaultEventKeys::CreateExtKey(key), param);
    if (isBest) analytics.SendEvent(*DefaultEventKeys::CreateExtBestKey(key), param);
    CheckGameAchievements();
    return isBest;
}

std::vector<int> UserDataManager::BestExtensionValue() const {
    std::vector<int> out;
    for (auto& v : data.ExtensionValues) out.push_back(v.Best);
    return out;
}

std::vector<int> UserDataManager::TotalExtensionValue() const {
    std::vector<int> out;
    for (auto& v : data.ExtensionValues) out.push_back(v.Total);
    return out;
}

}  // namespace zk
