/*
 * Pays out for clears and dresses the stage in the selected skins. Awake settles the default skins
 * and then subscribes to skin changes and stage builds. Each build reaches OnStageBuilt, which
 * listens for that run's outcome and calls ApplyLooks, as a skin change also does. run_ records
 * that a run has been taken up, so Start can catch one that was built earlier.
 */
#include "game/screens/PlayerLooks.h"

#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RopeLook.h"
#include "engine/rope/ExtrudedRopeRenderer.h"
#include "engine/ui/PersistentCall.h"
#include "framework/achievements/AchievementManager.h"
#include "framework/skins/SkinManager.h"
#include "framework/user/UserDataManager.h"
#include "game/stage/StageManager.h"
#include "game/stage/StageRun.h"

namespace game {

void PlayerLooks::RegisterButtonMethods() {
    engine::MethodRegistry::Register<PlayerLooks>("ShowSkins", [](PlayerLooks& p) { p.ShowSkins(); });
}

void PlayerLooks::Awake() {
    // Up already when the framework's start-up ran; here for scenes loaded without it.
    zk::AchievementManager::Instance();
    // What the player wears unchosen (the defaults) counts as chosen, so it is not new.
    auto& skins = zk::SkinManager::Instance();
    // This runs before the connection below, so selecting a default here does not call ApplyLooks.
    for (const char* part : {RopePart, EnemyPart})
        if (zk::Skin* worn = skins.GetSelectedSkin(part); worn && !worn->IsSelected()) skins.SelectSkin(worn);
    skin_ = skins.onChangeSkin.Connect(LifeToken(), [this](zk::Skin&) { ApplyLooks(); });
    if (stageManager)
        built_ = stageManager->OnStageBuilt.Connect(LifeToken(), [this](StageRun& r) { OnStageBuilt(r); });
    else
        engine::Log::Error("PlayerLooks: no stageManager to follow");
}

void PlayerLooks::Start() {
    // A stage built before this woke (another scene order) is dressed as well.
    if (stageManager && stageManager->run() && !run_.Get()) OnStageBuilt(*stageManager->run());
}

void PlayerLooks::Update() {
    if (newBadge) {
        bool fresh = zk::SkinManager::Instance().ContainsNew();
        if (newBadge->activeSelf() != fresh) newBadge->SetActive(fresh);
    }
}

void PlayerLooks::ShowSkins() { zk::SkinManager::Instance().ShowSelector(); }

void PlayerLooks::OnStageBuilt(StageRun& run) {
    run_ = &run;
    // Taken at build time, so the clear is recorded for the level this run was built on, even if
    // current has changed by then.
    const int level = stageManager ? stageManager->current : 0;
    outcome_ = run.OnOutcome.Connect(LifeToken(), [this, level](StageOutcome o, FailReason) {
        if (o != StageOutcome::Cleared) return;
        auto& user = zk::UserDataManager::Instance();
        user.EarnVirtualCoin(user.GetVirtualCoin(CoinKind), coinsPerClear);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        // The user data's one way to keep a named best; achievements read it.
        user.RegisterParameter(LevelCounter, level, zk::BestIs::Highest);
#pragma GCC diagnostic pop
    });
    ApplyLooks();
}

// True for the authored outfit or the material of any enemy skin. The second case matters after
// the first change: the renderers then wear a skin's material, and a test for outfitMaterial alone
// would no longer find them.
bool PlayerLooks::IsOutfit(const engine::Material* m) const {
    if (!m) return false;
    if (m == outfitMaterial) return true;
    if (zk::SkinGroup* g = zk::SkinManager::Instance().GetSkinGroup(EnemyPart))
        for (auto& s : g->Skins)
            if (s->Obj() == m) return true;
    return false;
}

void PlayerLooks::ApplyLooks() {
    engine::GameObject* stage = stageManager ? stageManager->stageObject() : nullptr;
    if (!stage) return;
    auto& skins = zk::SkinManager::Instance();
    if (zk::Skin* rope = skins.GetSelectedSkin(RopePart)) {
        for (auto* r : stage->GetComponentsInChildren<engine::ExtrudedRopeRenderer>(true)) {
            auto* look = r->GetComponent<engine::RopeLook>();
            // The look is added once and reused, so later skin changes only swap its material.
            if (!look) look = r->gameObject().AddComponent<engine::RopeLook>();
            look->material = rope->Obj();
        }
    }
    if (zk::Skin* outfit = skins.GetSelectedSkin(EnemyPart)) {
        // A skin without a material leaves the enemies as they are. The rope has already been
        // dressed by this point.
        if (!outfit->Obj()) return;
        for (auto* r : stage->GetComponentsInChildren<engine::MeshRenderer>(true))
            if (IsOutfit(r->material)) {
                // Found through the enemy tag: other pieces may share the outfit's colour.
                for (const engine::Transform* t = &r->transform(); t; t = t->parent())
                    if (t->gameObject().CompareTag("Enemy")) {
                        // One tagged ancestor, or the renderer's own object, is enough, so the
                        // climb ends here.
                        r->material = outfit->Obj();
                        break;
                    }
            }
    }
}

}  // namespace game
