/*
 * Turns a level number into one built stage and reports its starts and outcomes to the stage
 * records. Start picks the first level; NextStage and ResetStage tear the old stage down, settle
 * the level and build again. BuildStage sets up the labels and listens for the run's outcome
 * before it announces the run to others.
 */
#include "game/stage/StageManager.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/ProcessInstance.h"
#include "framework/stage/StageScoreManager.h"
#include "game/stage/StageRun.h"

namespace game {

namespace {
// Kept outside the component, so the launch level can be set before a StageManager exists.
int& LaunchLevelSlot() { return engine::ProcessInstance<int, StageManager>::Get(); }
}  // namespace

void StageManager::SetLaunchLevel(int level) {
    LaunchLevelSlot() = level > 0 ? level : 0;
}
int StageManager::LaunchLevel() { return LaunchLevelSlot(); }

void StageManager::Reflect(engine::TypeTable<StageManager>& t) {
    t.Field("stages", &StageManager::listStage);
    t.Field("levelLabel", &StageManager::levelLabel);
    t.Field("hintLabel", &StageManager::hintLabel);
    t.Field("hintPlate", &StageManager::hintPlate);
}

std::string StageManager::LevelText(int level) { return "LEVEL " + std::to_string(level); }

void StageManager::Start() {
    stageScoreManager = &zk::StageScoreManager::Default();
    int stored = engine::PlayerPrefs::GetInt(LevelKey, 0);
    // A launch level wins over the stored one, and a stored value below 1 counts as level 1:
    // launch 7 with stored 3 plays 7, launch 0 with stored 0 plays 1.
    current = LaunchLevel() > 0 ? LaunchLevel() : (stored > 0 ? stored : 1);
    resetCount = 0;
    // The launch report names the level actually played, so its record's start mark
    // matches the outcome that follows.
    stageScoreManager->StartStage(current);
    if (listStage.empty()) engine::Log::Error("StageManager: the stage list \"stages\" is empty");
    BuildStage();
}

engine::Subscription StageManager::EachRun(const engine::LifeToken& owner, std::function<void(StageRun&)> each) {
    if (!each) return {};
    // Connected before the present run is handed over, so a stage built while `each` is at work is
    // not missed.
    engine::Subscription later = OnStageBuilt.Connect(owner, each);
    if (StageRun* r = run()) each(*r);
    return later;
}

void StageManager::NextStage() {
    DestroyStage();
    // A level set by PlayLevelNext serves once: the exchange takes it and leaves 0 behind.
    if (nextLevel_ > 0) current = std::exchange(nextLevel_, 0);
    else if (current < MaxLevel) current = current + 1;
    BuildStage();
    resetCount = 0;
    if (stageScoreManager) stageScoreManager->StartStage(current);
    // A level chosen through PlayLevelNext is stored here too, but not when ResetStage builds it.
    engine::PlayerPrefs::SetInt(LevelKey, current);
    engine::PlayerPrefs::Save();
}

void StageManager::ResetStage() {
    DestroyStage();
    // Must be worked out before the exchange below clears nextLevel_, after which it would always
    // be true. On level 5 after two retries, asking for 5 makes the count 3, while asking for 8
    // makes it 0.
    const bool sameLevel = nextLevel_ == 0 || nextLevel_ == current;
    if (nextLevel_ > 0) current = std::exchange(nextLevel_, 0);
    BuildStage();
    // Another level is a first attempt there, not a retry.
    resetCount = sameLevel ? resetCount + 1 : 0;
    if (stageScoreManager) stageScoreManager->StartStage(current);
}

void StageManager::RestartStage() {
    // A decided run has already been recorded through ReportOutcome; failing it here as well would
    // count one attempt twice.
    if (run_ && !run_->decided() && stageScoreManager) stageScoreManager->Fail(current);
    ResetStage();
}

int StageManager::LevelToStageDataIndex(int level) const {
    int n = static_cast<int>(listStage.size());
    // An empty list also gives 0, which is no valid position in it, so BuildStage checks the index
    // against the size.
    if (level < 2 || n < 2) return 0;
    if (level <= n) return level - 1;
    // Past the end the stages repeat in a cycle of n - 1 that skips the first. With n = 5, level 6
    // gives 1, level 9 has remainder 0 and gives 4, and level 10 gives 1 again.
    int r = (level - n) % (n - 1);
    return r == 0 ? n - 1 : r;
}

void StageManager::DestroyStage() {
    // Dropped before the stage is destroyed, so nothing the old run raises on its way out is
    // recorded.
    outcome_.Reset();
    run_ = nullptr;
    // At once, so nothing of the old stage is left for the new one to meet.
    if (engine::GameObject* old = stage.Get()) engine::DestroyImmediate(old);
    stage = nullptr;
}

void StageManager::ReportOutcome(int level, StageOutcome o) {
    if (!stageScoreManager) return;
    if (o == StageOutcome::Cleared)
        stageScoreManager->Success(level, 1, resetCount);
    else
        stageScoreManager->Fail(level);
}

void StageManager::BuildStage() {
    int index = LevelToStageDataIndex(current);
    engine::Template* t =
        index < static_cast<int>(listStage.size()) ? listStage[static_cast<size_t>(index)] : nullptr;
    // Stays null when the template or its StageRun is missing. The level label is still updated
    // and the hint cleared, but no outcome is awaited and no run is announced.
    StageRun* built = nullptr;
    if (!t) {
        engine::Log::ErrorF("StageManager: no stage at position {0} of \"stages\" for level {1}",
                            index + 1, current);
    } else {
        engine::GameObject* root = engine::Instantiate(*t, engine::Vec3{}, engine::Quat::Identity());
        if (root) {
            root->SetActive(true);
            ReportMissingStageObjects(t->resourcePath(), *root);
            built = root->GetComponent<StageRun>();
            if (!built)
                engine::Log::ErrorF("Stage template \"{0}\" has no StageRun on its root", t->resourcePath());
        }
        stage = root;
    }
    run_ = built;
    if (levelLabel) levelLabel->text = LevelText(current);
    ShowHint(built ? built->hint : std::string());
    if (built) {
        // Copied, so the outcome is recorded for the level this run was built for, whatever
        // current holds by then.
        const int level = current;
        outcome_ = built->OnOutcome.Connect(
            LifeToken(), [this, level](StageOutcome o, FailReason) {
                // The hint is for play; once decided it would only sit under the result panel.
                ShowHint({});
                ReportOutcome(level, o);
            });
    }
    // Raised last: listeners find the run and labels in place, and an outcome decided by a
    // listener is still recorded.
    if (built) OnStageBuilt.Raise(*built);
}

void StageManager::ShowHint(const std::string& text) {
    if (hintLabel) hintLabel->text = text;
    // The two are equal just when the plate is in the wrong state, shown without a text or hidden
    // with one, so SetActive is called only for a change.
    if (hintPlate && hintPlate->activeSelf() == text.empty()) hintPlate->SetActive(!text.empty());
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
    // The children are looked for only under an existing solver, so a missing solver counts as one
    // missing object, not three.
    if (stageRoot.transform().Find("Rope Solver")) {
        require("Rope Solver/Start");
        require("Rope Solver/End");
    }
    return missing;
}

}  // namespace game
