#pragma once
// The player's lifetime record, stored encrypted under "UserData" as compact JSON with the
// members in the declared order below.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Event.h"
#include "engine/core/Reflection.h"

namespace zk {

enum class BestIs { Highest = 0, Least = 1 };

struct ExtensionValue {
    int Best = 0;
    int Total = 0;
    // Adds value to Total; a value better than Best by bestIs becomes Best (true).
    bool RegisterNewParam(int value, BestIs bestIs);
    static void Reflect(engine::TypeTable<ExtensionValue>& t) {
        t.Field("Best", &ExtensionValue::Best);
        t.Field("Total", &ExtensionValue::Total);
    }
};

// One coin kind. Copies are handles to the same coin, so a coin obtained from the record
// stays valid while other kinds are added.
class VirtualCoin {
public:
    VirtualCoin() : s(std::make_shared<State>()) {}
    explicit VirtualCoin(std::string key) : VirtualCoin() { s->key = std::move(key); }

    const std::string& Key() const { return s->key; }
    int64_t Accumulation() const { return s->accumulation; }
    int64_t Current() const { return s->current; }
    // Raised after every change.
    engine::Event<>& OnChanged() const { return s->onChanged; }

    // value >= 1: adds to both amounts, reports the gain, raises OnChanged.
    void EarnVirtualCoin(int value);
    // False (nothing changes) when value < 1 or the balance is below value.
    bool SpendVirtualCoin(int value);

    bool SameCoin(const VirtualCoin& o) const { return s == o.s; }

private:
    struct State {
        std::string key;
        int64_t accumulation = 0;
        int64_t current = 0;
        engine::Event<> onChanged;
    };
    std::shared_ptr<State> s;
    friend struct engine::JsonTraits<VirtualCoin>;
};

class UserData {
public:
    // A local date-time as text ("MM/dd/yyyy HH:mm:ss"), and back; nothing when unreadable.
    static std::string DateText(const engine::LocalDate& d);
    static std::optional<engine::LocalDate> ParseDate(const std::string& text);
    static constexpr engine::LocalDate MinDate{1, 1, 1, 0, 0, 0};

    UserData();

    int TotalGames = 0;
    int TotalLoginDays = 0;
    int ContinuousLoginDays = 0;
    std::string firstLongDateString;
    std::string lastLongDateString;
    int BestScore = 0;
    int TotalScore = 0;
    int TotalContinues = 0;
    std::vector<std::string> ExtensionValueKeys;
    std::vector<ExtensionValue> ExtensionValues;
    std::vector<VirtualCoin> VirtualCoins;

    // Throw std::runtime_error when the stored text does not read as a date.
    engine::LocalDate FirstLoginDate() const;
    void SetFirstLoginDate(const engine::LocalDate& d) { firstLongDateString = DateText(d); }
    engine::LocalDate LastLoginDate() const;
    void SetLastLoginDate(const engine::LocalDate& d) { lastLongDateString = DateText(d); }

    const std::vector<std::string>& Keys() const { return ExtensionValueKeys; }
    const std::vector<ExtensionValue>& Values() const { return ExtensionValues; }
    // Name to value, built from the two lists.
    std::map<std::string, ExtensionValue> KeyToValue() const;
    // The named value, or nothing.
    ExtensionValue* Find(const std::string& key);
    bool HasKey(const std::string& key) const;
    void AddValue(const std::string& key, const ExtensionValue& value);
    int GetTotal(const std::string& key, int defaultValue) const;
    int GetBest(const std::string& key, int defaultValue) const;

    static void Reflect(engine::TypeTable<UserData>& t);

private:
    int IndexOf(const std::string& key) const;
};

}  // namespace zk

namespace engine {
template <>
struct JsonTraits<zk::VirtualCoin> {
    static void Read(const Json& j, zk::VirtualCoin& v, ReadContext& c);
    static void Write(const zk::VirtualCoin& v, Json& out);
};
}  // namespace engine
