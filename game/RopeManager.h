#pragma once
// Owns the stage's rope: grows it while the end is dragged, gives length back when slack,
// tightens it once the end is fixed at a pin, thins the drawn tube, counts rope contacts
// on each target's bind detector and cuts the rope when a blade keeps touching it.
// Its public flags are the shared game state the other game components read.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/EngineTypes.h"

namespace game {

class ResultManager;
class TargetScaler;

class RopeManager : public engine::Component {
public:
    static constexpr int MaxParticles = 480;
    static constexpr float GrowStretch = 1.17f;
    static constexpr float GrowStep = 0.02f;
    static constexpr float SlackStretch = 1.1f;
    static constexpr float SlackMargin = 0.8f;
    static constexpr float ShrinkStep = 0.1f;
    static constexpr float TightenMargin = 1.6f;
    static constexpr float TightenStretch = 1.4f;
    static constexpr float TightenStep = 0.12f;
    static constexpr int ThinFirstStep = 61;
    static constexpr int ThinLastStep = 84;
    static constexpr float ThinMin = 0.7f;
    static constexpr float ThinStep = 0.023f;
    static constexpr int BladeReportsToCut = 3;

    static void Reflect(engine::TypeTable<RopeManager>& t) {
        t.Field("rope", &RopeManager::rope);
        t.Field("mat", &RopeManager::mat);
    }

    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;
    unsigned UsedCallbacks() const override { return kFixedUpdate; }

    // Authored.
    engine::Rope* rope = nullptr;
    engine::RopeCollisionMaterial* mat = nullptr;

    std::vector<engine::RopeCursor*> cursors;
    engine::RopeSolver* solver = nullptr;
    engine::ExtrudedRopeRenderer* ext = nullptr;
    std::vector<engine::GameObject*> targets;
    std::vector<TargetScaler*> scaler;
    float initLength = 0;
    int TearResistLimit = 0;
    int tyingTime = 0;
    bool isTying = false;
    bool isTorn = false;
    bool lastTying = false;
    engine::WeakRef<ResultManager> result;

    // The collision handler; public so a test can feed it a report.
    void OnCollision(const std::vector<engine::RopeContact>& contacts);

private:
    int GetActorIndex(int particle) const;
    void TearRope(int index);
    void ApplyAtEveryCursor(float d);
    void Unsubscribe();

    engine::EventToken subscription_ = 0;
};

// The stage's rope manager, found through the object "Rope Solver".
RopeManager* FindRopeManager();

}  // namespace game
