/*
 * Works out the identity key, the display text and the progress of the authored achievement
 * classes, and converts entries between JSON and objects. Record-based entries read
 * UserDataManager at the time of the call, a shop item measures a coin balance against its price,
 * and a wrapper forwards to the achievement connected to it. The manager stores the keys built
 * here as its record of what is unlocked, so changing how a key is composed makes stored unlocks
 * stop matching. Reading picks the class from the "type" member and yields null for an entry with
 * any error, which the manager then drops.
 */
#include "framework/achievements/Achievement.h"

#include <functional>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "framework/achievements/AchievementSystem.h"
#include "framework/user/UserDataManager.h"

namespace zk {

// The authored text wins; without it, value 10 and paramName "Stars" give "10 Stars in a game".
std::string AchievementBase::GetDescription() const {
    if (!howToUnlockText.empty()) return howToUnlockText;
    return engine::Format("{0} {1} in a game", value, paramName);
}

// The ratio is not capped: 15 of 10 gives 1.5, and a current value of -1 gives a negative one. The
// casts come before the division because 3 / 4 in integers would be 0.
float AchievementBase::Progress(long long current, long long target) {
    if (target <= 0) return 1.0f;
    return static_cast<float>(current) / static_cast<float>(target);
}

std::string Achievement::TypeName(AchievementType t) {
    switch (t) {
        case AchievementType::TotalGames: return "TotalGames";
        case AchievementType::TotalLoginDays: return "TotalLoginDays";
        case AchievementType::ContinuousLoginDays: return "ContinuousLoginDays";
        case AchievementType::BestScore: return "BestScore";
        case AchievementType::TotalScore: return "TotalScore";
        case AchievementType::TotalContinueTimes: return "TotalContinueTimes";
        case AchievementType::BestExtensionParam: return "BestExtensionParam";
        case AchievementType::TotalExtensionParam: return "TotalExtensionParam";
    }
    // A code outside the enumeration becomes its decimal number, so code 7 gives "7" and keys of
    // different unknown codes stay distinct.
    return std::to_string(static_cast<int32_t>(t));
}

namespace {
// These two types measure a named counter, so paramName takes part in both their key and their
// completion test.
bool IsCounterType(Achievement::AchievementType t) {
    return t == Achievement::AchievementType::BestExtensionParam ||
           t == Achievement::AchievementType::TotalExtensionParam;
}
}  // namespace

std::string Achievement::GetKey(bool refresh) {
    // A key already present, computed earlier or read from the asset, is returned as it stands. A
    // change to type, compare, value or paramName shows in the key only after a refresh.
    if (!refresh && !key.empty()) return key;
    const std::string n = TypeName(type), c = Calculator::ToShortString(compare);
    // Counter achievements with the same threshold can differ in paramName alone, so it must be in
    // their key. The other types leave it out, and entries differing only there share one key.
    key = IsCounterType(type) ? engine::Format("{0}_{1}_{2}_{3}", n, paramName, c, value)
                              : engine::Format("{0}_{1}_{2}", n, c, value);
    return key;
}

bool Achievement::IsCompleted(int measured, const std::string& counterKey) const {
    // A counter's value counts only for the achievement that names it: 7 "Stars" do not complete a
    // threshold of 5 "Coins". The other types ignore counterKey, and the manager passes "" for
    // them.
    if (IsCounterType(type) && counterKey != paramName) return false;
    return Calculator::Calculate(measured, compare, value);
}

// The type comes from the argument, but the counter types look up this object's own paramName.
int Achievement::GetCurrentValue(AchievementType t) const {
    auto& u = UserDataManager::Instance();
    switch (t) {
        case AchievementType::TotalGames: return u.GetTotalGames();
        case AchievementType::TotalLoginDays: return u.GetTotalLoginDays();
        case AchievementType::ContinuousLoginDays: return u.GetContinuousLoginDays();
        case AchievementType::BestScore: return u.GetBestScore();
        case AchievementType::TotalScore: return u.GetTotalScore();
        case AchievementType::TotalContinueTimes: return u.GetTotalContinues();
        case AchievementType::BestExtensionParam: return u.GetBestValue(paramName);
        case AchievementType::TotalExtensionParam: return u.GetTotalValue(paramName);
    }
    return -1;
}

std::string Achievement::GetDescription() const {
    // With the flag set the authored text is returned even when it is empty; without it
    // howToUnlockText is ignored, unlike in the base class.
    if (isUsedSpecialDescription) return howToUnlockText;
    const char* f = "";
    switch (type) {
        case AchievementType::TotalGames: f = "Play {0} times"; break;
        case AchievementType::TotalLoginDays: f = "Play {0} days in total"; break;
        case AchievementType::ContinuousLoginDays: f = "Play {0} consecutive days"; break;
        case AchievementType::BestScore: f = "Score {0} points in a game"; break;
        case AchievementType::TotalScore: f = "Score {0} points in total"; break;
        case AchievementType::TotalContinueTimes: f = "Continue {0} times in total"; break;
        case AchievementType::BestExtensionParam: f = "Complete {0} {1} in a game"; break;
        case AchievementType::TotalExtensionParam: f = "Complete {0} {1} in total"; break;
    }
    // Both arguments are passed for each template, and those without {1} simply do not show
    // paramName. A BestExtensionParam of 5 "Stars" reads "Complete 5 Stars in a game".
    return engine::Format(f, value, paramName);
}

float Achievement::GetRatio() const {
    // Tested before the records, so the gauge stays full after the unlock whatever the measured
    // value is now.
    if (IsUnlocked()) return 1.0f;
    return Progress(GetCurrentValue(type), value);
}

std::string Achievement::GetRatioText() const {
    // The unlocked flag plays no part here, so a record that has passed its threshold reads like
    // "15/10".
    return engine::Format("{0}/{1}", GetCurrentValue(type), value);
}

// Mixes exactly the fields operator== compares, so equal achievements hash alike. A field added to
// one of the two must be added to the other.
size_t Achievement::Hash() const {
    size_t h = std::hash<int32_t>()(static_cast<int32_t>(type));
    h = h * 31 + std::hash<int>()(static_cast<int>(compare));
    return h * 31 + std::hash<int>()(value);
}

// Rebuilt on each call, so refresh has no effect and an authored key is overwritten. The price is
// part of the key: an item bought at 100 and later priced at 120 no longer matches its stored
// unlock.
std::string PayCoinAchievement::GetKey(bool) {
    key = engine::Format("ShopItem_{0}_{1}_{2}", itemName, paramName, value);
    return key;
}

std::string PayCoinAchievement::GetDescription() const { return std::to_string(value); }

VirtualCoin PayCoinAchievement::TargetCoin() const {
    // The member is mutable so that the const getters can fill it. The lookup runs once, so a
    // later change of paramName does not switch the coin.
    if (!_targetCoin) _targetCoin = UserDataManager::Instance().GetVirtualCoin(paramName);
    return *_targetCoin;
}

float PayCoinAchievement::GetRatio() const {
    // Tested first because paying lowers the balance: without it a bought item would fall back to
    // a partial gauge. While locked, 30 coins towards a price of 120 give 0.25.
    if (IsUnlocked()) return 1.0f;
    return Progress(TargetCoin().Current(), value);
}

std::string PayCoinAchievement::GetRatioText() const {
    return engine::Format("{0}/{1}", TargetCoin().Current(), value);
}

std::string AchievementWrapper::GetKey(bool) {
    // The wrapped key is passed through and not copied into the key member, so the authored one is
    // still there if the connection is removed.
    return NewAchievement ? NewAchievement->Key() : key;
}
std::string AchievementWrapper::GetDescription() const {
    return NewAchievement ? NewAchievement->Description() : AchievementBase::GetDescription();
}
// The base class's isUnlocked flag is not consulted, so the manager setting or clearing it does
// not change what a wrapper shows. With nothing connected it reads as locked.
bool AchievementWrapper::IsUnlocked() const { return NewAchievement && NewAchievement->IsAchieved(); }
float AchievementWrapper::GetRatio() const { return NewAchievement ? NewAchievement->Ratio() : 0.0f; }
std::string AchievementWrapper::GetRatioText() const {
    return NewAchievement ? NewAchievement->RatioText() : "";
}

}  // namespace zk

namespace engine {

// On each failure path v ends up null and an error is recorded in the context, so the caller gets
// either a fully read entry or none.
void JsonTraits<std::shared_ptr<zk::AchievementBase>>::Read(const Json& j,
                                                             std::shared_ptr<zk::AchievementBase>& v,
                                                             ReadContext& c) {
    if (!j.is_object()) {
        c.Error("expected an achievement object, found " + JsonTypeName(j));
        v.reset();
        return;
    }
    std::string kind = "Achievement";
    if (auto t = j.find("type"); t != j.end()) {
        if (!t->is_string()) {
            ReadContext::Scope s(c, "type");
            c.Error("expected a class name, found " + JsonTypeName(*t));
            v.reset();
            return;
        }
        kind = t->get<std::string>();
    }
    // An entry with a field that cannot be read is left out, not kept with a default: a
    // threshold or price of 0 would unlock it (and its skins) at once.
    const int errorsBefore = c.errors;
    // Each branch names the concrete class because its own reflection table is needed to read the
    // fields it adds to the base ones.
    if (kind == "Achievement") {
        auto a = std::make_shared<zk::Achievement>();
        ReadReflected(TypeOf<zk::Achievement>(), a.get(), j, c);
        v = a;
    } else if (kind == "PayCoinAchievement") {
        auto a = std::make_shared<zk::PayCoinAchievement>();
        ReadReflected(TypeOf<zk::PayCoinAchievement>(), a.get(), j, c);
        v = a;
    } else if (kind == "AchievementWrapper") {
        auto a = std::make_shared<zk::AchievementWrapper>();
        ReadReflected(TypeOf<zk::AchievementWrapper>(), a.get(), j, c);
        v = a;
    } else {
        ReadContext::Scope s(c, "type");
        c.Error("unknown achievement class \"" + kind + "\"");
        v.reset();
        return;
    }
    // The counter may already hold errors from earlier entries, so only an increase since
    // errorsBefore condemns this one. The quiet setting suppresses the log line, not the removal.
    if (c.errors != errorsBefore) {
        if (!c.quiet) Log::Error(c.file + ": " + c.PathText() + ": achievement left out");
        v.reset();
    }
}

void JsonTraits<std::shared_ptr<zk::AchievementBase>>::Write(const std::shared_ptr<zk::AchievementBase>& v,
                                                              Json& out) {
    if (!v) {
        // A default Json is null, which keeps the entry's place in the written list.
        out = Json();
        return;
    }
    Json fields;
    if (auto* a = dynamic_cast<const zk::Achievement*>(v.get()))
        WriteReflected(TypeOf<zk::Achievement>(), a, fields);
    else if (auto* p = dynamic_cast<const zk::PayCoinAchievement*>(v.get()))
        WriteReflected(TypeOf<zk::PayCoinAchievement>(), p, fields);
    else if (auto* w = dynamic_cast<const zk::AchievementWrapper*>(v.get()))
        WriteReflected(TypeOf<zk::AchievementWrapper>(), w, fields);
    out = Json::object();
    // ClassName must return the same strings that Read compares against, or a written entry could
    // not be read back.
    out["type"] = v->ClassName();
    // The fields are copied in after "type", so a reflected field of that name would overwrite the
    // class name.
    for (auto it = fields.begin(); it != fields.end(); ++it) out[it.key()] = it.value();
}

}  // namespace engine
