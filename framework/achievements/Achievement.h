#pragma once
// The achievements of the authored list: reached from the player's records (plays, login
// days, scores, continues, named counters), bought with virtual coins, or a wrapper that
// shows the state of a code-driven achievement. The manager alone sets the unlocked flag.
//
// In the settings asset each entry names its class in "type" (Achievement,
// PayCoinAchievement, AchievementWrapper; Achievement when absent), so an achievement's own
// type code is "achievementType":
//   {"type": "Achievement", "achievementType": 2, "compare": 4, "value": 10}
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Reflection.h"
#include "framework/core/Calculator.h"
#include "framework/user/UserData.h"

namespace zk {

namespace AchievementSystem {
class Achievement;
}

class AchievementBase {
public:
    virtual ~AchievementBase() = default;

    // The identity key, cached in `key`; refresh recomputes it.
    virtual std::string GetKey(bool refresh) = 0;
    virtual std::string GetDescription() const;
    virtual bool IsUnlocked() const { return isUnlocked; }
    // Whether a measured value (of the named counter key, for counter types) meets this.
    virtual bool IsCompleted(int measured, const std::string& counterKey) const = 0;
    virtual std::string GetRatioText() const = 0;
    // Progress for a gauge: 1 once unlocked. A target of 0 or less counts as reached.
    virtual float GetRatio() const = 0;

    const std::string& ParamName() const { return paramName; }
    int Value() const { return value; }
    // The class name written in the settings asset's "type" member.
    virtual const char* ClassName() const = 0;

    std::string key;
    std::string paramName;
    std::string howToUnlockText;
    int value = 0;

    static void Reflect(engine::TypeTable<AchievementBase>& t) {
        t.Field("key", &AchievementBase::key);
        t.Field("paramName", &AchievementBase::paramName);
        t.Field("howToUnlockText", &AchievementBase::howToUnlockText);
        t.Field("value", &AchievementBase::value);
    }

protected:
    // current / target, with a target of 0 or less reading as reached instead of dividing
    // by zero.
    static float Progress(long long current, long long target);

private:
    friend class AchievementManager;
    bool isUnlocked = false;  // never read from the asset
};

class Achievement final : public AchievementBase {
public:
    enum class AchievementType : int32_t {
        TotalGames = 2,
        TotalLoginDays = 12,
        ContinuousLoginDays = 13,
        BestScore = 21,
        TotalScore = 22,
        TotalContinueTimes = 32,
        BestExtensionParam = 101,
        TotalExtensionParam = 102,
    };
    // The enumeration's own name ("TotalGames"); empty for a code outside it.
    static std::string TypeName(AchievementType type);

    AchievementType type = AchievementType::TotalGames;
    Calculator::CompareOperation compare = Calculator::CompareOperation::GreaterThanOrEqualTo;
    bool isUsedSpecialDescription = false;

    // "TotalGames_GTE_10"; counter types add the counter: "TotalExtensionParam_Stars_GTE_5".
    std::string GetKey(bool refresh) override;
    std::string GetDescription() const override;
    bool IsCompleted(int measured, const std::string& counterKey) const override;
    std::string GetRatioText() const override;
    float GetRatio() const override;
    const char* ClassName() const override { return "Achievement"; }

    // The player's current value for this achievement's type; -1 for a code outside it.
    int GetCurrentValue(AchievementType t) const;

    // Same class, type, operation and threshold.
    bool operator==(const Achievement& o) const {
        return type == o.type && compare == o.compare && value == o.value;
    }
    size_t Hash() const;

    static void Reflect(engine::TypeTable<Achievement>& t) {
        t.Base<AchievementBase>();
        t.Field("achievementType", &Achievement::type);
        t.Field("compare", &Achievement::compare);
        t.Field("isUsedSpecialDescription", &Achievement::isUsedSpecialDescription);
    }
};

// A shop item: unlocked by paying `value` coins of kind `paramName`, never by the checks.
class PayCoinAchievement final : public AchievementBase {
public:
    std::string itemName;
    const std::string& ItemName() const { return itemName; }

    // "ShopItem_{itemName}_{coin kind}_{price}".
    std::string GetKey(bool refresh) override;
    // The price in decimal.
    std::string GetDescription() const override;
    bool IsCompleted(int, const std::string&) const override { return false; }
    std::string GetRatioText() const override;
    float GetRatio() const override;
    const char* ClassName() const override { return "PayCoinAchievement"; }

    // The user data's coin of kind `paramName`, found on first use.
    VirtualCoin TargetCoin() const;

    static void Reflect(engine::TypeTable<PayCoinAchievement>& t) {
        t.Base<AchievementBase>();
        t.Field("itemName", &PayCoinAchievement::itemName);
    }

private:
    mutable std::optional<VirtualCoin> _targetCoin;
};

// Shows a code-driven achievement in the authored list (for skins); the list's checks
// never complete it.
class AchievementWrapper final : public AchievementBase {
public:
    std::shared_ptr<AchievementSystem::Achievement> NewAchievement;

    // The wrapped achievement's key; the authored `key` until one is connected.
    std::string GetKey(bool refresh) override;
    std::string GetDescription() const override;
    bool IsUnlocked() const override;
    bool IsCompleted(int, const std::string&) const override { return false; }
    std::string GetRatioText() const override;
    float GetRatio() const override;
    const char* ClassName() const override { return "AchievementWrapper"; }

    static void Reflect(engine::TypeTable<AchievementWrapper>& t) { t.Base<AchievementBase>(); }
};

}  // namespace zk

namespace engine {
// An entry of the authored list: its class is named by the "type" member.
template <>
struct JsonTraits<std::shared_ptr<zk::AchievementBase>> {
    static void Read(const Json& j, std::shared_ptr<zk::AchievementBase>& v, ReadContext& c);
    static void Write(const std::shared_ptr<zk::AchievementBase>& v, Json& out);
};
}  // namespace engine

// Content may name these values as well as give their codes.
ZK_ENUM_NAMES(zk::Achievement::AchievementType, {"TotalGames", zk::Achievement::AchievementType::TotalGames},
              {"TotalLoginDays", zk::Achievement::AchievementType::TotalLoginDays},
              {"ContinuousLoginDays", zk::Achievement::AchievementType::ContinuousLoginDays},
              {"BestScore", zk::Achievement::AchievementType::BestScore},
              {"TotalScore", zk::Achievement::AchievementType::TotalScore},
              {"TotalContinueTimes", zk::Achievement::AchievementType::TotalContinueTimes},
              {"BestExtensionParam", zk::Achievement::AchievementType::BestExtensionParam},
              {"TotalExtensionParam", zk::Achievement::AchievementType::TotalExtensionParam})
