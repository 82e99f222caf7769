/*
 * Turns play reports into stored records. StartStage, Fail and Success load the stage's ScoreSet
 * from its store, change a copy, write it back whole, then update the stage ids in the metadata
 * store and, where the flags allow, report to analytics; the two end reports also count the play
 * in the user data. A start counts the play and raises isStartStageCalled. The end report that
 * follows lowers the flag without counting again, so a play is counted whether or not its start
 * was reported.
 */
#include "framework/stage/StageScoreManager.h"

#include <cstdlib>
#include <limits>

#include "engine/core/Math.h"
#include "engine/core/ProcessInstance.h"
#include "framework/analytics/AnalyticsAdapter.h"
#include "framework/analytics/DefaultEventKeys.h"
#include "framework/user/UserDataManager.h"

namespace zk {

namespace {
bool HigherIsBetter(int64_t best, int64_t score) { return score > best; }
using engine::SaturatingAdd;
using engine::SaturatingNegate;
// The delta is cast to the field's own type first, so both operands of the saturating addition
// have the same type.
template <class T, class U>
void Add(T& field, U delta) {
    field = SaturatingAdd<T>(field, static_cast<T>(delta));
}
}  // namespace

StageScoreManager::StageScoreManager(std::string n)
    : StageScoreManager(std::move(n), HigherIsBetter, KeyValueStore::Repo()) {}

// An empty comparison falls back to HigherIsBetter, so isBetterScore can be called without a
// check. The metadata store's name is built from the member, not from the moved-from n; this
// relies on name being declared before metaDataStore, because members are initialized in
// declaration order.
StageScoreManager::StageScoreManager(std::string n, BetterScore better,
                                     IKeyValueStoreRepository& repo)
    : name(std::move(n)),
      isBetterScore(better ? std::move(better) : BetterScore(HigherIsBetter)),
      kvsRepository(repo),
      metaDataStore(repo.Get(name + ".MetaData")) {}

StageScoreManager& StageScoreManager::Default() {
    return engine::ProcessInstance<StageScoreManager>::Get(
        [] { return std::make_unique<StageScoreManager>(DefaultKey); });
}

std::string StageScoreManager::ToKVSKey(int stageId) const {
    // Integer division drops the last two digits and truncates toward zero: stage 1234 goes to
    // "Til1200", while 99 and -99 both go to "Til0". The text is part of the stored name, so
    // another grouping would no longer find existing records.
    return name + ".Til" + std::to_string(stageId / 100 * 100);
}

std::string StageScoreManager::GetStageName(int stageId) const {
    // Widening before llabs keeps the smallest int representable. The sign goes back in front of
    // the padded digits, so -7 becomes "-000007".
    std::string digits = std::to_string(std::llabs(static_cast<long long>(stageId)));
    if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
    return name + ":" + (stageId < 0 ? "-" : "") + digits;
}

KeyValueStore& StageScoreManager::GetStore(int stageId) {
    std::string k = ToKVSKey(stageId);
    auto it = scoreStores.find(k);
    if (it != scoreStores.end()) return *it->second;
    // With the default grouping the manager's name appears twice: stage 7 of "Normal" opens
    // "Normal.Normal.Til0". Saved records live under this exact form.
    KeyValueStore& store = kvsRepository.Get(name + "." + k);
    // Only the address is cached, so the repository must keep the store in place as long as this
    // manager is used.
    scoreStores.emplace(k, &store);
    return store;
}

bool StageScoreManager::HasScoreSet(int stageId) {
    return GetStore(stageId).HasKey(std::to_string(stageId));
}

std::optional<ScoreSet> StageScoreManager::GetScoreSet(int stageId) {
    auto& store = GetStore(stageId);
    if (!store.HasKey(std::to_string(stageId))) return std::nullopt;
    return store.Get<ScoreSet>(std::to_string(stageId));
}

// The default applies only when the stage has no record at all. A stage that was started or failed
// but never cleared has one, and its bestScore of 0 is returned.
int64_t StageScoreManager::GetBestScore(int stageId, int64_t defaultValue) {
    auto s = GetScoreSet(stageId);
    return s ? s->bestScore : defaultValue;
}

void StageScoreManager::WriteRecord(KeyValueStore& store, int stageId, const ScoreSet& record) {
    store.SetMultiKeysScope([&] { store.Set(std::to_string(stageId), record); });
}

void StageScoreManager::StartStage(int s) {
    auto& store = GetStore(s);
    ScoreSet record;
    if (store.HasKey(std::to_string(s))) {
        record = store.Get<ScoreSet>(std::to_string(s));
        Add(record.playCount, 1);
    } else {
        record.playCount = 1;
    }
    // The flag is stored with the record, so the end report reads it back from the store and not
    // from this object.
    record.isStartStageCalled = true;
    WriteRecord(store, s, record);
    metaDataStore.SetMultiKeysScope([&] { metaDataStore.Set(LastPlayStageIDKey, s); });
    if (CoorperateWithAnalyticsManager) {
        auto& analytics = AnalyticsManager::Instance();
        const std::string stage = GetStageName(s);
        if (record.playCount == 1)
            analytics.SendEvent(DefaultEventKeys::FirstStartStageKey(), stage);
        analytics.SendEvent(DefaultEventKeys::StartStageKey(), stage);
    }
}

void StageScoreManager::Fail(int s) {
    auto& store = GetStore(s);
    ScoreSet record;
    if (store.HasKey(std::to_string(s))) {
        record = store.Get<ScoreSet>(std::to_string(s));
        // Counts the play only if no start did: after a start that made playCount 3 it stays 3,
        // and without a start it becomes 4.
        if (!record.isStartStageCalled) Add(record.playCount, 1);
    } else {
        record.playCount = 1;
        record.clearCount = 0;
    }
    record.isStartStageCalled = false;
    WriteRecord(store, s, record);
    metaDataStore.SetMultiKeysScope([&] { metaDataStore.Set(LastPlayStageIDKey, s); });
    // With user data off, total stays 0 and the event for ten plays below is not sent. That test
    // uses equality so that later totals do not send it again.
    int total =
        CoorperateWithUserDataManager ? UserDataManager::Instance().IncrementGamePlayCount(1) : 0;
    if (CoorperateWithAnalyticsManager) {
        auto& analytics = AnalyticsManager::Instance();
        analytics.SendEvent(DefaultEventKeys::EndStageKey(), GetStageName(s), false);
        if (total == 10) analytics.SendEvent(DefaultEventKeys::Play10TimesKey());
    }
}

bool StageScoreManager::Success(int s, int64_t score, int continueCount) {
    auto& store = GetStore(s);
    ScoreSet record;
    bool result = false;
    if (store.HasKey(std::to_string(s))) {
        record = store.Get<ScoreSet>(std::to_string(s));
        // Must be read before clearCount is raised, or the first clear could not be told from
        // later ones.
        bool firstClear = record.clearCount == 0;
        Add(record.clearCount, 1);
        record.lastScore = score;
        Add(record.totalScore, score);
        Add(record.totalContinueCount, continueCount);
        record.lastContinueCount = continueCount;
        if (!record.isStartStageCalled) Add(record.playCount, 1);
        record.isStartStageCalled = false;
        // Example with a lower-is-better rule: after a start bestScore is 0, and a first clear of
        // 42 would fail 42 < 0. Seeding stores 42, and a later 40 then wins through the
        // comparison.
        if (SeedBestWithFirstClear && firstClear) {
            record.bestScore = score;
            result = true;
        } else if (isBetterScore(record.bestScore, score)) {
            record.bestScore = score;
            result = true;
        }
    } else {
        record.clearCount = 1;
        record.playCount = 1;
        record.lastScore = record.totalScore = record.bestScore = score;
        record.lastContinueCount = record.totalContinueCount = continueCount;
        record.isStartStageCalled = false;
    }
    WriteRecord(store, s, record);
    metaDataStore.SetMultiKeysScope([&] {
        metaDataStore.Set(LastPlayStageIDKey, s);
        metaDataStore.Set(LastClearStageIDKey, s);
        // The furthest stage only moves up here: clearing stage 3 after stage 8 sets the last
        // cleared stage to 3 and leaves the maximum at 8.
        if (metaDataStore.GetInt(MaxClearStageIDKey, 0) < s)
            metaDataStore.Set(MaxClearStageIDKey, s);
    });
    int total = 0;
    if (CoorperateWithUserDataManager) {
        auto& user = UserDataManager::Instance();
        total = user.IncrementGamePlayCount(1);
        user.IncrementContinueCount(continueCount);
    }
    if (CoorperateWithAnalyticsManager) {
        auto& analytics = AnalyticsManager::Instance();
        const std::string stage = GetStageName(s);
        // clearCount is 1 here, so the number sent is playCount minus 1, the plays before the
        // clearing one: a clear on the fourth play sends 3.
        if (record.clearCount == 1)
            analytics.SendEvent(DefaultEventKeys::FirstClearStageKey(), stage,
                                SaturatingAdd<int>(record.playCount, SaturatingNegate(record.clearCount)));
        analytics.SendEvent(DefaultEventKeys::EndStageKey(), stage, true);
        analytics.SendEvent(DefaultEventKeys::PostStageScoreKey(), stage, score, continueCount);
        if (total == 10) analytics.SendEvent(DefaultEventKeys::Play10TimesKey());
    }
    return result;
}

std::unique_ptr<StageScoreManager> StageScoreManagers::CreateLowerIsBetter(
    const std::string& name) {
    // The comparison is strict, so equalling the best does not count as a new best.
    auto m = std::make_unique<StageScoreManager>(
        name, [](int64_t best, int64_t score) { return score < best; }, KeyValueStore::Repo());
    m->SeedBestWithFirstClear = true;
    return m;
}

// The name prefixes every store name, so each mode keeps its own records and stage ids within the
// shared repository.
std::unique_ptr<StageScoreManager> StageScoreManagers::CreateForHardMode() {
    return std::make_unique<StageScoreManager>("Hard");
}

std::unique_ptr<StageScoreManager> StageScoreManagers::CreateForEasyMode() {
    return std::make_unique<StageScoreManager>("Easy");
}

// Records and stage ids are still written; the flags only cut the calls to the user data and
// analytics.
std::unique_ptr<StageScoreManager> StageScoreManagers::CreateForNoCoorperation(
    const std::string& name) {
    auto m = std::make_unique<StageScoreManager>(name);
    m->CoorperateWithUserDataManager = false;
    m->CoorperateWithAnalyticsManager = false;
    return m;
}

}  // namespace zk
