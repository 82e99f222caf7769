#pragma once
// The player's record of every stage, kept in key-value stores: per-stage score sets (one
// store per 100 stages) and the last and furthest stages played and cleared. Reports also
// count plays in the user data and send the stage analytics events.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Reflection.h"
#include "framework/storage/KeyValueStore.h"

namespace zk {

struct ScoreSet {
    int playCount = 0;
    int clearCount = 0;
    int64_t lastScore = 0;
    int lastContinueCount = 0;
    int64_t totalScore = 0;
    int totalContinueCount = 0;
    int64_t bestScore = 0;
    bool isStartStageCalled = false;

    double AverageScore() const { return static_cast<double>(totalScore) / clearCount; }
    static void Reflect(engine::TypeTable<ScoreSet>& t) {
        t.Field("playCount", &ScoreSet::playCount);
        t.Field("clearCount", &ScoreSet::clearCount);
        t.Field("lastScore", &ScoreSet::lastScore);
        t.Field("lastContinueCount", &ScoreSet::lastContinueCount);
        t.Field("totalScore", &ScoreSet::totalScore);
        t.Field("totalContinueCount", &ScoreSet::totalContinueCount);
        t.Field("bestScore", &ScoreSet::bestScore);
        t.Field("isStartStageCalled", &ScoreSet::isStartStageCalled);
    }
};

class StageScoreManager {
public:
    static constexpr const char* DefaultKey = "Normal";
    static constexpr const char* LastPlayStageIDKey = "LastPlayStageID";
    static constexpr const char* LastClearStageIDKey = "LastClearStageID";
    static constexpr const char* MaxClearStageIDKey = "MaxClearStageID";
    static constexpr const char* DataSuffix = ".Data";

    // (previous best, new score) -> whether the new score replaces the best.
    using BetterScore = std::function<bool(int64_t, int64_t)>;

    // Higher is better, over KeyValueStore::Repo().
    explicit StageScoreManager(std::string name);
    // keyValueStoreRepository is not owned and must outlive the manager.
    StageScoreManager(std::string name, BetterScore isBetterScore,
                      IKeyValueStoreRepository& keyValueStoreRepository);
    virtual ~StageScoreManager() = default;
    StageScoreManager(const StageScoreManager&) = delete;
    StageScoreManager& operator=(const StageScoreManager&) = delete;

    // The manager named "Normal", made on first use.
    static StageScoreManager& Default();

    bool CoorperateWithUserDataManager = true;
    bool CoorperateWithAnalyticsManager = true;
    // When set, the first clear of a stage becomes its best score whatever the comparison
    // (a start report leaves bestScore at 0, which a lower-is-better rule would never beat).
    bool SeedBestWithFirstClear = false;

    void StartStage(int stageId);
    void Fail(int stageId);
    // True when the score became a new best.
    bool Success(int stageId, int64_t score, int continueCount);

    int LastPlayStageID() const { return metaDataStore.GetInt(LastPlayStageIDKey, 0); }
    void SetLastPlayStageID(int v) { metaDataStore.Set(LastPlayStageIDKey, v); }
    int LastClearStageID() const { return metaDataStore.GetInt(LastClearStageIDKey, 0); }
    void SetLastClearStageID(int v) { metaDataStore.Set(LastClearStageIDKey, v); }
    int MaxClearStageID() const { return metaDataStore.GetInt(MaxClearStageIDKey, 0); }
    void SetMaxClearStageID(int v) { metaDataStore.Set(MaxClearStageIDKey, v); }

    bool HasScoreSet(int stageId);
    std::optional<ScoreSet> GetScoreSet(int stageId);
    int64_t GetBestScore(int stageId, int64_t defaultValue);

    template <class T>
    void SaveStageData(int stageId, const T& data) {
        GetStore(stageId).Set(DataKey(stageId), data);
    }
    void DeleteStageData(int stageId) { GetStore(stageId).Remove(DataKey(stageId)); }
    // Nothing when no data was saved for the stage.
    template <class T>
    std::optional<T> LoadStageData(int stageId) {
        auto& store = GetStore(stageId);
        if (!store.HasKey(DataKey(stageId))) return std::nullopt;
        return store.Get<T>(DataKey(stageId));
    }

    // Groups stages into stores; "<name>.Til<s / 100 * 100>" by default.
    virtual std::string ToKVSKey(int stageId) const;
    // "<name>:<stage with at least six digits>", e.g. Normal:000007.
    std::string GetStageName(int stageId) const;
    const std::string& Name() const { return name; }
    // The store holding the stage's records (opened on first use).
    KeyValueStore& GetStore(int stageId);

private:
    static std::string DataKey(int stageId) { return std::to_string(stageId) + DataSuffix; }
    void WriteRecord(KeyValueStore& store, int stageId, const ScoreSet& record);

    std::string name;
    BetterScore isBetterScore;
    IKeyValueStoreRepository& kvsRepository;
    KeyValueStore& metaDataStore;
    std::map<std::string, KeyValueStore*> scoreStores;
};

struct StageScoreManagers {
    static std::unique_ptr<StageScoreManager> CreateLowerIsBetter(const std::string& name);
    static std::unique_ptr<StageScoreManager> CreateForHardMode();
    static std::unique_ptr<StageScoreManager> CreateForEasyMode();
    static std::unique_ptr<StageScoreManager> CreateForNoCoorperation(const std::string& name);
};

}  // namespace zk
