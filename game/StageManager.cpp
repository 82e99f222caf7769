/*
 * Picks the level to play, instantiates its template and replaces that stage on next or retry.
 * Start fills listStage and builds; NextStage and ResetStage destroy the old stage before
 * BuildStage runs, and each start of a level is reported to StageScoreManager. BuildStage ends by
 * having ResultDisplay bind to the new stage. Only NextStage writes the level preference.
 */
#include "game/StageManager.h"

#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/ProcessInstance.h"
#include "framework/stage/StageScoreManager.h"
#include "game/ResultDisplay.h"

namespace game {

namespace {
int& LaunchLevelSlot() { return engine::ProcessInstance<int, StageManager>::Get(); }
}  // namespace

// Negative levels become 0, which Start takes as no request. The value is not a member of the
// component, so it can be set before a StageManager exists.
void StageManager::SetLaunchLevel(int level) {
    LaunchLevelSlot() = level > 0 ? level : 0;
}
int StageManager::LaunchLevel() { return LaunchLevelSlot(); }

void StageManager::Reflect(engine::TypeTable<StageManager>& t) {
    t.Field("stage1", &StageManager::stage1);
    t.Field("stage2", &StageManager::stage2);
    t.Field("stage3", &StageManager::stage3);
    t.Field("stage4", &StageManager::stage4);
    t.Field("stage5", &StageManager::stage5);
    t.Field("stage6", &StageManager::stage6);
    t.Field("stage7", &StageManager::stage7);
    t.Field("stage8", &StageManager::stage8);
    t.Field("stage9", &StageManager::stage9);
    t.Field("stage10", &StageManager::stage10);
    t.Field("stage11", &StageManager::stage11);
    t.Field("stage12", &StageManager::stage12);
    t.Field("resDisp", &StageManager::resDisp);
}

void StageManager::Start() {
    stageScoreManager = &zk::StageScoreManager::Default();
    int stored = engine::PlayerPrefs::GetInt(LevelKey, 0);
    // A launch level wins over the stored one; if neither is above 0, play begins at level 1.
    current = LaunchLevel() > 0 ? LaunchLevel() : (stored > 0 ? stored : 1);
    resetCount = 0;
    // The launch report names the level actually played, so its record's start mark
    // matches the outcome that follows.
    stageScoreManager->StartStage(current);
    // Null templates are pushed too, so that index and slot stay in step (index 4 is stage5).
    // Start appends without clearing, so it must run only once per component.
    for (engine::Template* t : {stage1, stage2, stage3, stage4, stage5, stage6, stage7, stage8,
                                stage9, stage10, stage11, stage12})
        listStage.push_back(t);
    BuildStage();
}

void StageManager::NextStage() {
    DestroyStage();
    current = current + 1;
    BuildStage();
    resetCount = 0;
    if (stageScoreManager) stageScoreManager->StartStage(current);
    // The new level is stored even when BuildStage found no template for it.
    engine::PlayerPrefs::SetInt(LevelKey, current);
    engine::PlayerPrefs::Save();
}

void StageManager::ResetStage() {
    DestroyStage();
    BuildStage();
    resetCount = resetCount + 1;
    if (stageScoreManager) stageScoreManager->StartStage(current);
}

// With 12 templates, level 13 gives 1 % 11 = 1 (stage2), level 22 gives 10 (stage11), and level 23
// gives 0, which is mapped to 11 (stage12). A single template returns early, because n - 1 would
// then be a zero divisor.
int StageManager::LevelToStageDataIndex(int level) const {
    int n = static_cast<int>(listStage.size());
    if (level < 2 || n < 2) return 0;
    if (level <= n) return level - 1;
    int r = (level - n) % (n - 1);
    return r == 0 ? n - 1 : r;
}

void StageManager::DestroyStage() {
    // At once, so the tag lookup of the rebuilt stage finds only the new one.
    if (engine::GameObject* old = stage.Get()) engine::DestroyImmediate(old);
    stage = nullptr;
}

void StageManager::BuildStage() {
    int index = LevelToStageDataIndex(current);
    engine::Template* t =
        index < static_cast<int>(listStage.size()) ? listStage[static_cast<size_t>(index)] : nullptr;
    if (!t) {
        engine::Log::ErrorF("StageManager: no stage template in slot stage{0} for level {1}",
                            index + 1, current);
    } else {
        engine::GameObject* built = engine::Instantiate(*t, engine::Vec3{}, engine::Quat::Identity());
        if (built) {
            built->SetActive(true);
            ReportMissingStageObjects(t->resourcePath(), *built);
        }
        stage = built;
    }
    // Must follow the instantiation, because UpdateResultManager looks the stage up by tag. It
    // runs after a failed build as well, so the countdown is re-armed there too.
    if (resDisp) resDisp->UpdateResultManager();
}

int ReportMissingStageObjects(const std::string& templateName, engine::GameObject& stageRoot) {
    int missing = 0;
    auto require = [&](const char* path) {
        if (!stageRoot.transform().Find(path)) {
            engine::Log::ErrorF("Stage template \"{0}\" lacks the object \"{1}\"", templateName,
                                path);
            ++missing;
        }
    };
    require("Rope Solver");
    // A missing solver counts as 1 and not 3, since its children are checked only when it exists.
    if (stageRoot.transform().Find("Rope Solver")) {
        require("Rope Solver/Start");
        require("Rope Solver/End");
    }
    return missing;
}

}  // namespace game
