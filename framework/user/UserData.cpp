/*
 * Holds a player's record: login dates as text, scores, named extension values and virtual coins.
 * Extension values live in two parallel lists joined by index; Find and the getters search them
 * through IndexOf, so a missing key yields a null pointer or the caller's default. Coin changes
 * update the balance, then report to the item log, then raise onChanged. The JSON code at the end
 * reads and writes a coin's key and two amounts.
 */
#include "framework/user/UserData.h"

#include <cstdio>
#include <stdexcept>

#include "framework/user/AchievementHooks.h"

namespace zk {

bool ExtensionValue::RegisterNewParam(int value, BestIs bestIs) {
    // The total grows even when the best stays: with Best 10 and Highest, a value of 7 is added
    // but returns false, as an equal 10 would.
    Total += value;
    bool better = bestIs == BestIs::Highest ? value > Best : value < Best;
    if (better) Best = value;
    return better;
}

void VirtualCoin::EarnVirtualCoin(int value) {
    if (value < 1) return;
    // Spending does not lower accumulation: earning 100 on a new coin and spending 30 adds 100
    // here but only 70 to current.
    s->accumulation += value;
    s->current += value;
    if (auto& log = AchievementHooks::Current().LogItemGain) log(s->key, value);
    s->onChanged.Raise();
}

bool VirtualCoin::SpendVirtualCoin(int value) {
    // A refused amount leaves the balance, log and listeners untouched, so the caller has nothing
    // to undo on false.
    if (value < 1 || s->current < value) return false;
    s->current -= value;
    if (auto& log = AchievementHooks::Current().LogItemGain)
        log(s->key, -static_cast<int64_t>(value));
    s->onChanged.Raise();
    return true;
}

std::string UserData::DateText(const engine::LocalDate& d) {
    char buf[64];
    // Zero-padded with the month first, the layout ParseDate reads back: 5 March 2024 at 14:07:09
    // becomes 03/05/2024 14:07:09.
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", d.month, d.day, d.year, d.hour,
                  d.minute, d.second);
    return buf;
}

std::optional<engine::LocalDate> UserData::ParseDate(const std::string& text) {
    engine::LocalDate d;
    char tail = 0;
    // The extra %c detects trailing text: a full date converts six fields, and a further character
    // makes seven, which is rejected.
    if (std::sscanf(text.c_str(), "%2d/%2d/%4d %2d:%2d:%2d%c", &d.month, &d.day, &d.year, &d.hour,
                    &d.minute, &d.second, &tail) != 6)
        return std::nullopt;
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes days, since the conditions are tested left to right.
    if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > days[d.month - 1] ||
        d.hour < 0 || d.hour > 23 || d.minute < 0 || d.minute > 59 || d.second < 0 || d.second > 59)
        return std::nullopt;
    return d;
}

// Both dates start as formatted text because an empty string would make the login date getters
// throw.
UserData::UserData()
    : firstLongDateString(DateText(MinDate)), lastLongDateString(DateText(MinDate)) {}

engine::LocalDate UserData::FirstLoginDate() const {
    auto d = ParseDate(firstLongDateString);
    if (!d) throw std::runtime_error("UserData: \"" + firstLongDateString + "\" is not a date");
    return *d;
}

engine::LocalDate UserData::LastLoginDate() const {
    auto d = ParseDate(lastLongDateString);
    if (!d) throw std::runtime_error("UserData: \"" + lastLongDateString + "\" is not a date");
    return *d;
}

int UserData::IndexOf(const std::string& key) const {
    // The name map is derived from the two lists; they are short, so it is rebuilt by search.
    for (size_t i = 0; i < ExtensionValueKeys.size() && i < ExtensionValues.size(); ++i)
        if (ExtensionValueKeys[i] == key) return static_cast<int>(i);
    return -1;
}

std::map<std::string, ExtensionValue> UserData::KeyToValue() const {
    std::map<std::string, ExtensionValue> m;
    for (size_t i = 0; i < ExtensionValueKeys.size() && i < ExtensionValues.size(); ++i)
        m.emplace(ExtensionValueKeys[i], ExtensionValues[i]);
    return m;
}

ExtensionValue* UserData::Find(const std::string& key) {
    int i = IndexOf(key);
    // Points into the list, so it should not be kept across an AddValue that may grow it.
    return i < 0 ? nullptr : &ExtensionValues[static_cast<size_t>(i)];
}

bool UserData::HasKey(const std::string& key) const { return IndexOf(key) >= 0; }

void UserData::AddValue(const std::string& key, const ExtensionValue& value) {
    int i = IndexOf(key);
    if (i >= 0) {
        ExtensionValues[static_cast<size_t>(i)] = value;
        return;
    }
    // Keep the lists parallel even if a stored record had them of different lengths.
    ExtensionValueKeys.resize(std::min(ExtensionValueKeys.size(), ExtensionValues.size()));
    // With three keys and two values both lists are cut to two, then the new pair goes in at index
    // 2.
    ExtensionValues.resize(ExtensionValueKeys.size());
    ExtensionValueKeys.push_back(key);
    ExtensionValues.push_back(value);
}

int UserData::GetTotal(const std::string& key, int defaultValue) const {
    int i = IndexOf(key);
    return i < 0 ? defaultValue : ExtensionValues[static_cast<size_t>(i)].Total;
}

int UserData::GetBest(const std::string& key, int defaultValue) const {
    int i = IndexOf(key);
    return i < 0 ? defaultValue : ExtensionValues[static_cast<size_t>(i)].Best;
}

void UserData::Reflect(engine::TypeTable<UserData>& t) {
    t.Field("TotalGames", &UserData::TotalGames);
    t.Field("TotalLoginDays", &UserData::TotalLoginDays);
    t.Field("ContinuousLoginDays", &UserData::ContinuousLoginDays);
    t.Field("firstLongDateString", &UserData::firstLongDateString);
    t.Field("lastLongDateString", &UserData::lastLongDateString);
    t.Field("BestScore", &UserData::BestScore);
    t.Field("TotalScore", &UserData::TotalScore);
    t.Field("TotalContinues", &UserData::TotalContinues);
    t.Field("ExtensionValueKeys", &UserData::ExtensionValueKeys);
    t.Field("ExtensionValues", &UserData::ExtensionValues);
    t.Field("VirtualCoins", &UserData::VirtualCoins);
}

}  // namespace zk

namespace engine {

void JsonTraits<zk::VirtualCoin>::Read(const Json& j, zk::VirtualCoin& v, ReadContext& c) {
    if (!j.is_object()) {
        c.Error("expected an object for VirtualCoin, found " + JsonTypeName(j));
        return;
    }
    // A fresh coin: a read never changes a coin that callers may hold.
    zk::VirtualCoin coin;
    // A field absent from the JSON keeps the fresh coin's default instead of the old value in v.
    if (auto it = j.find("key"); it != j.end()) JsonTraits<std::string>::Read(*it, coin.s->key, c);
    if (auto it = j.find("accumulation"); it != j.end())
        JsonTraits<int64_t>::Read(*it, coin.s->accumulation, c);
    if (auto it = j.find("current"); it != j.end())
        JsonTraits<int64_t>::Read(*it, coin.s->current, c);
    v = coin;
}

void JsonTraits<zk::VirtualCoin>::Write(const zk::VirtualCoin& v, Json& out) {
    out = Json::object();
    out["key"] = v.s->key;
    out["accumulation"] = v.s->accumulation;
    out["current"] = v.s->current;
}

}  // namespace engine
