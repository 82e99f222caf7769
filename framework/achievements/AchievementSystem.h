#pragma once
// Code-driven achievements kept in a key-value store: game code makes each one with a key,
// a group, a description and a condition; a check achieves, for good, those whose
// condition holds, stores their flags and reports them. An ordered manager chains its
// achievements: each opens only once the one made before it is achieved.
//
//   auto m = zk::AchievementSystem::OrderedAchievementManager::Get("stages");
//   m->MakeNewAchievement("clear10", "Clear 10 stages", [] { return cleared >= 10; });
//   m->CheckAllAchievement();   // one store write for the whole walk
//
// Managers are cheap views: every Get makes a new one with an empty list, and managers of
// one key share one store ("__PlumvexAchievement." + key).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Reflection.h"

namespace zk {
class KeyValueStore;
}

namespace zk::AchievementSystem {

// Made by the managers as shared objects; a chained achievement follows its predecessor
// only while it is owned that way.
class Achievement : public std::enable_shared_from_this<Achievement> {
public:
    Achievement() = default;
    Achievement(std::string key, std::string group, std::string description,
                std::function<bool()> achievingCondition);
    virtual ~Achievement() = default;
    Achievement(const Achievement&) = delete;
    Achievement& operator=(const Achievement&) = delete;

    const std::string& Key() const { return key; }
    const std::string& Description() const { return description; }
    const std::string& GroupName() const { return groupName; }
    bool IsAchieved() const { return isAchieved; }
    // Raised once, when achieved.
    engine::Event<Achievement&> OnAchieved;
    // Before it is set: always true.
    std::function<bool()> AchievingCondition = [] { return true; };

    void SetConstData(std::string key, std::string group, std::string description,
                      std::function<bool()> achievingCondition);
    Achievement& AddListenerOnAchieved(std::function<void(Achievement&)> action);
    Achievement& RegisterRatioTextFunc(std::function<std::string()> func);
    Achievement& RegisterRatioFunc(std::function<float()> func);
    // Without a registered function: the empty text, and 1 or 0 by the achieved flag.
    std::string RatioText() const;
    float Ratio() const;

    // Achieves it when it can be; false (nothing sent) otherwise.
    bool TryAchieving();
    // Whether it may be achieved now: not yet achieved and its condition holds.
    virtual bool CanUnlockFirst() const;

    // The store key: group + "_" + key (an empty group gives "_" + key).
    std::string StoreKey() const { return groupName + "_" + key; }
    // The analytics id: the key alone for an empty group, else group_key.
    std::string AnalyticsId() const;

protected:
    void Achieve();
    friend class AchievementManager;

    std::string key;
    std::string description;
    bool isAchieved = false;
    std::function<std::string()> makeRatioText;
    std::function<float()> makeRatio;
    std::string groupName;
};

class OrderedAchievement final : public Achievement {
public:
    OrderedAchievement(std::string key, std::string group, std::string description,
                       std::function<bool()> achievingCondition);
    bool IsLocked() const { return isLocked; }
    // The first of a chain (no predecessor) is open at once; so is one whose predecessor is
    // already achieved (in an earlier run it raised its event before this one existed).
    // Otherwise it opens when the predecessor is achieved.
    void RegisterToLast(const std::shared_ptr<Achievement>& last);
    bool CanUnlockFirst() const override;

protected:
    void Unlock() { isLocked = false; }

private:
    friend class OrderedAchievementManager;
    bool isLocked = true;
};

// The stored members: {"isAchieved":..} and for an ordered achievement {"isAchieved":..,
// "isLocked":..}.
struct AchievementRecord {
    bool isAchieved = false;
    static void Reflect(engine::TypeTable<AchievementRecord>& t) {
        t.Field("isAchieved", &AchievementRecord::isAchieved);
    }
};
struct OrderedAchievementRecord {
    bool isAchieved = false;
    bool isLocked = true;
    static void Reflect(engine::TypeTable<OrderedAchievementRecord>& t) {
        t.Field("isAchieved", &OrderedAchievementRecord::isAchieved);
        t.Field("isLocked", &OrderedAchievementRecord::isLocked);
    }
};

class AchievementManager {
public:
    static constexpr const char* defaultKvsKey = "__Default";
    static constexpr const char* StorePrefix = "__PlumvexAchievement.";

    explicit AchievementManager(KeyValueStore& store) : store(&store) {}
    virtual ~AchievementManager() = default;
    static std::unique_ptr<AchievementManager> Get(const std::string& key = defaultKvsKey);

    // Reads the achievement back when stored (its flags stay; the rest is set from the
    // arguments), else makes a new one; appends it and saves it whenever it is achieved.
    virtual std::shared_ptr<Achievement> MakeNewAchievement(const std::string& key,
                                                            const std::string& description,
                                                            std::function<bool()> condition,
                                                            const std::string& groupName = "Default");
    // Achieves, in creation order, every achievement that can be; writes the store once.
    void CheckAllAchievement();
    // Every other achievement of the list (by identity) is achieved; true for none.
    bool IsAchievedAllExceptFor(const Achievement* achievement) const;

    // Empty the store; achievements already in memory keep their flags.
    static void ResetAllAchievement(const std::string& key = defaultKvsKey);
    void Reset();

    std::vector<std::shared_ptr<Achievement>> Achievements;
    KeyValueStore& Store() const { return *store; }

protected:
    void SaveAchievement(const Achievement& a) { Write(*store, a); }
    static void Write(KeyValueStore& s, const Achievement& a);
    void Add(const std::shared_ptr<Achievement>& a);

    KeyValueStore* store;
};

class OrderedAchievementManager final : public AchievementManager {
public:
    using AchievementManager::AchievementManager;
    static std::unique_ptr<OrderedAchievementManager> Get(const std::string& key = defaultKvsKey);

    // The group becomes "Ordered" + groupName. The new achievement is chained to the last
    // one of the list; its opening is stored as well, so the chain survives a restart.
    std::shared_ptr<Achievement> MakeNewAchievement(const std::string& key,
                                                    const std::string& description,
                                                    std::function<bool()> condition,
                                                    const std::string& groupName = "Default") override;
};

}  // namespace zk::AchievementSystem
