/*
 * Runs achievements defined in code, each unlocking when a check finds its condition true. A
 * manager creates them, restores their state from a key-value store and subscribes a listener that
 * writes the state back on unlock. In an ordered manager an achievement opens once the one created
 * before it is achieved, so the order of the MakeNewAchievement calls is the order of unlocking.
 * The store listeners hold achievements weakly but the store by plain pointer, so the store must
 * outlive them.
 */
#include "framework/achievements/AchievementSystem.h"

#include "engine/core/Format.h"
#include "framework/analytics/AnalyticsAdapter.h"
#include "framework/analytics/DefaultEventKeys.h"
#include "framework/storage/KeyValueStore.h"

namespace zk::AchievementSystem {

Achievement::Achievement(std::string key, std::string group, std::string description,
                         std::function<bool()> achievingCondition) {
    SetConstData(std::move(key), std::move(group), std::move(description),
                 std::move(achievingCondition));
}

void Achievement::SetConstData(std::string k, std::string group, std::string desc,
                               std::function<bool()> condition) {
    key = std::move(k);
    groupName = std::move(group);
    description = std::move(desc);
    AchievingCondition = std::move(condition);
}

Achievement& Achievement::AddListenerOnAchieved(std::function<void(Achievement&)> action) {
    // Listeners run at the moment of unlocking; one added to an achievement restored as achieved
    // is not called for that past unlock.
    OnAchieved.Subscribe(std::move(action));
    return *this;
}
Achievement& Achievement::RegisterRatioTextFunc(std::function<std::string()> func) {
    makeRatioText = std::move(func);
    return *this;
}
Achievement& Achievement::RegisterRatioFunc(std::function<float()> func) {
    makeRatio = std::move(func);
    return *this;
}

std::string Achievement::RatioText() const { return makeRatioText ? makeRatioText() : ""; }
float Achievement::Ratio() const {
    // A registered function is asked even after the unlock, so it must itself return 1 for a full
    // gauge. Without one the ratio is just 0 or 1.
    if (makeRatio) return makeRatio();
    return isAchieved ? 1.0f : 0.0f;
}

bool Achievement::CanUnlockFirst() const {
    if (isAchieved) return false;
    // Evaluated only while not yet achieved. An empty condition counts as not met, where calling
    // it would throw, so such an achievement is not unlocked by a check.
    return AchievingCondition && AchievingCondition();
}

// Handles a single achievement without the batching of CheckAllAchievement: the store's AutoSave
// setting is left alone and no Save call follows.
bool Achievement::TryAchieving() {
    if (!CanUnlockFirst()) return false;
    Achieve();
    return true;
}

std::string Achievement::AnalyticsId() const {
    // Group "Daily" and key "Win" give "Daily_Win"; without a group it is "Win" alone.
    return groupName.empty() ? key : engine::Format("{0}_{1}", groupName, key);
}

void Achievement::Achieve() {
    // Set before the listeners run, because the store's listener saves this flag and would
    // otherwise record false. It also keeps a check started by a listener from unlocking this
    // achievement twice. The condition is not tested here; callers do that first.
    isAchieved = true;
    OnAchieved.Raise(*this);
    AnalyticsManager::Instance().SendEvent(DefaultEventKeys::UnlockGroupAchievementKey(),
                                           groupName, AnalyticsId());
}

OrderedAchievement::OrderedAchievement(std::string key, std::string group, std::string description,
                                       std::function<bool()> achievingCondition)
    : Achievement(std::move(key), std::move(group), std::move(description),
                  std::move(achievingCondition)) {}

void OrderedAchievement::RegisterToLast(const std::shared_ptr<Achievement>& last) {
    // Nothing to wait for: the first of the chain, or one whose predecessor is done, opens now. An
    // achieved predecessor will not raise its event again, so subscribing to it would leave this
    // one locked.
    if (!last || last->IsAchieved()) {
        isLocked = false;
        return;
    }
    // Requires that a shared_ptr already owns this object, so the call has to come after
    // make_shared and not from the constructor. The weak pointer keeps the predecessor's event
    // from holding this achievement alive.
    std::weak_ptr<Achievement> weak = weak_from_this();
    last->OnAchieved.Subscribe([weak](Achievement&) {
        if (auto self = weak.lock()) static_cast<OrderedAchievement&>(*self).Unlock();
    });
}

bool OrderedAchievement::CanUnlockFirst() const {
    // While locked the condition is not even evaluated, so meeting it early does nothing until the
    // predecessor is achieved.
    if (isLocked) return false;
    return Achievement::CanUnlockFirst();
}

std::unique_ptr<AchievementManager> AchievementManager::Get(const std::string& key) {
    // Each call builds a new manager with an empty achievement list over the store of that name.
    // The achievements have to be made again on it before a check can find them.
    return std::make_unique<AchievementManager>(KeyValueStore::Get(StorePrefix + key));
}

void AchievementManager::Add(const std::shared_ptr<Achievement>& a) {
    Achievements.push_back(a);
    KeyValueStore* s = store;
    // A shared pointer captured here would form a cycle, the achievement owning its event, the
    // listener and thus itself. The listener captures the store and not the manager, so it does
    // not need the manager to stay alive.
    std::weak_ptr<Achievement> weak = a;
    a->OnAchieved.Subscribe([s, weak](Achievement&) {
        if (auto self = weak.lock()) Write(*s, *self);
    });
}

std::shared_ptr<Achievement> AchievementManager::MakeNewAchievement(const std::string& key,
                                                                    const std::string& description,
                                                                    std::function<bool()> condition,
                                                                    const std::string& groupName) {
    auto a = std::make_shared<Achievement>(key, groupName, description, std::move(condition));
    // The flag is set directly and not through Achieve, so restoring a past unlock neither calls
    // listeners nor sends the analytics event again.
    if (store->HasKey(a->StoreKey())) a->isAchieved = store->Get<AchievementRecord>(a->StoreKey()).isAchieved;
    Add(a);
    return a;
}

void AchievementManager::Write(KeyValueStore& s, const Achievement& a) {
    // An ordered achievement must be stored with its lock state, since OrderedAchievementManager
    // reads that record type back.
    if (auto* ordered = dynamic_cast<const OrderedAchievement*>(&a))
        s.Set(a.StoreKey(), OrderedAchievementRecord{ordered->IsAchieved(), ordered->IsLocked()});
    else
        s.Set(a.StoreKey(), AchievementRecord{a.IsAchieved()});
}

void AchievementManager::CheckAllAchievement() {
    bool autoSave = store->AutoSave;
    // Automatic saving is off during the walk so that several unlocks end in the single Save
    // below; the earlier setting is then put back.
    store->AutoSave = false;
    // By index: a listener may make further achievements while the walk runs.
    for (size_t i = 0; i < Achievements.size(); ++i) {
        // Holds its own reference because a listener that adds an achievement may make the vector
        // reallocate. An ordered successor comes later in the list, so a chain whose conditions
        // are all met unlocks in one walk.
        std::shared_ptr<Achievement> a = Achievements[i];
        if (a->CanUnlockFirst()) a->Achieve();
    }
    store->AutoSave = autoSave;
    store->Save();
}

// Suits the condition of a final achievement that needs all the others, which passes itself to be
// skipped. With null nothing is skipped, and an empty list gives true.
bool AchievementManager::IsAchievedAllExceptFor(const Achievement* achievement) const {
    for (auto& a : Achievements)
        if (a.get() != achievement && !a->IsAchieved()) return false;
    return true;
}

void AchievementManager::ResetAllAchievement(const std::string& key) {
    // Clears the stored records only; achievements already in memory keep their state until they
    // are made again.
    KeyValueStore::Get(StorePrefix + key).RemoveAll();
}
void AchievementManager::Reset() { store->RemoveAll(); }

std::unique_ptr<OrderedAchievementManager> OrderedAchievementManager::Get(const std::string& key) {
    return std::make_unique<OrderedAchievementManager>(KeyValueStore::Get(StorePrefix + key));
}

std::shared_ptr<Achievement> OrderedAchievementManager::MakeNewAchievement(
    const std::string& key, const std::string& description, std::function<bool()> condition,
    const std::string& groupName) {
    // The prefix becomes part of the analytics id: group "Daily" and key "Win" give
    // "OrderedDaily_Win".
    const std::string group = "Ordered" + groupName;
    auto a = std::make_shared<OrderedAchievement>(key, group, description, std::move(condition));
    if (store->HasKey(a->StoreKey())) {
        auto r = store->Get<OrderedAchievementRecord>(a->StoreKey());
        a->isAchieved = r.isAchieved;
        a->isLocked = r.isLocked;
    }
    // Taken before Add, as afterwards the last entry would be the new achievement itself.
    std::shared_ptr<Achievement> last = Achievements.empty() ? nullptr : Achievements.back();
    bool wasLocked = a->IsLocked();
    a->RegisterToLast(last);
    // The first of the chain has no predecessor and is opened at each creation, so its opening
    // needs no record.
    if (wasLocked && !a->IsLocked() && last) SaveAchievement(*a);  // opened by an earlier run
    if (last && a->IsLocked()) {
        // Store the opening too: otherwise a restart reads it back locked, and the
        // predecessor, already achieved, never opens it again.
        KeyValueStore* s = store;
        std::weak_ptr<OrderedAchievement> weak = a;
        // Subscribed after the listener from RegisterToLast, because the write has to see the lock
        // already opened.
        last->OnAchieved.Subscribe([s, weak](Achievement&) {
            if (auto self = weak.lock()) Write(*s, *self);
        });
    }
    Add(a);
    return a;
}

}  // namespace zk::AchievementSystem
