/*
 * Settles a stage's result by polling: Start looks up the rope and stage managers, then Update
 * moves state from InPlay to Cleared or Failed and passes the result to the stage score manager.
 * Both managers are held weakly, so either may be gone and the step that needs it is skipped.
 */
#include "game/ResultManager.h"

#include "engine/core/Log.h"
#include "framework/stage/StageScoreManager.h"
#include "game/RopeManager.h"
#include "game/StageManager.h"
#include "game/TargetScaler.h"

namespace game {

void ResultManager::Start() {
    // The stage's own solver first, so a stale stage elsewhere can never be picked up.
    engine::Transform* solver = transform().Find("Rope Solver");
    engine::GameObject* go = solver ? &solver->gameObject() : engine::GameObject::Find("Rope Solver");
    ropeManager = go ? go->GetComponent<RopeManager>() : nullptr;
    if (!ropeManager) engine::Log::ErrorF("ResultManager: stage \"{0}\" has no RopeManager", name());
    engine::GameObject* sm = engine::GameObject::Find("StageManager");
    stgManager = sm ? sm->GetComponent<StageManager>() : nullptr;
}

void ResultManager::Update() {
    if (state != InPlay) return;
    RopeManager* rope = ropeManager.Get();
    if (!rope) return;
    // The tear is tested before the targets, so a frame with both a torn rope and every target
    // dead ends as Failed.
    if (rope->isTorn) {
        state = Failed;
        StageFailed();
        return;
    }
    for (TargetScaler* s : rope->scaler)
        if (s && !s->isDead) return;
    state = Cleared;
    StageClear();
}

void ResultManager::StageFailed() {
    StageManager* sm = stgManager.Get();
    if (sm && sm->stageScoreManager) sm->stageScoreManager->Fail(sm->current);
}

void ResultManager::StageClear() {
    StageManager* sm = stgManager.Get();
    if (sm && sm->stageScoreManager) sm->stageScoreManager->Success(sm->current, 1, sm->resetCount);
}

}  // namespace game
