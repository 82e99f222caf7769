#pragma once
// Owns the stage's rope: grows it while the end is dragged, gives length back when slack,
// reels the excess back in once the player has let go of the end (a flung rope would
// otherwise writhe on, long and tangled), tightens it once the end is fixed at a pin, thins the drawn tube, counts rope contacts
// on each target's bind detector and cuts the rope when a blade keeps touching it. It reads
// the stage's state from its StageRun and reports the cut to it.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/app/EngineTypes.h"

namespace game {

class ManualRopeController;
class StageRun;
class TargetScaler;

class RopeManager : public engine::Component {
public:
    // Lengths are world units of rest length, changed once per physics step; ratios compare
    // the drawn length with the rest length.
    static constexpr int MaxParticles = 480;
    static constexpr float GrowStretchRatio = 1.17f;
    static constexpr float GrowLengthPerStep = 0.02f;
    static constexpr float SlackStretchRatio = 1.1f;
    static constexpr float SlackMarginLength = 0.8f;
    static constexpr float ShrinkLengthPerStep = 0.1f;
    // Let go of: at most this much at each cursor per step, down to the straight line
    // between the rope's ends (never below its starting length), until it is taut.
    static constexpr float ReelLengthPerStep = 0.02f;
    static constexpr float TightenMarginLength = 1.6f;
    static constexpr float TightenStretchRatio = 1.4f;
    static constexpr float TightenLengthPerStep = 0.12f;
    static constexpr int ThinFirstStep = 61;
    static constexpr int ThinLastStep = 84;
    static constexpr float ThinMinScale = 0.7f;  // of the tube's authored thickness
    static constexpr float ThinScalePerStep = 0.023f;
    static constexpr int BladeReportsToCut = 3;  // consecutive collision reports

    static void Reflect(engine::TypeTable<RopeManager>& t) {
        t.Field("rope", &RopeManager::rope);
        t.Field("mat", &RopeManager::mat);
    }

    void Start() override;
    void FixedUpdate() override;
    // Right after the stage run counts its step, so a cut found in the previous step's
    // report takes effect before any other piece reads the rope.
    int ExecutionOrder() const override { return -10; }
    unsigned UsedCallbacks() const override { return kFixedUpdate; }

    // Authored.
    engine::Rope* rope = nullptr;
    engine::RopeCollisionMaterial* mat = nullptr;

    std::vector<engine::RopeCursor*> cursors;
    engine::RopeSolver* solver = nullptr;
    engine::ExtrudedRopeRenderer* ext = nullptr;
    float initLength = 0;
    int TearResistLimit = 0;

    StageRun* run() const { return run_.Get(); }
    bool isTorn() const;
    // The element a blade cut is waiting at, or -1.
    int pendingCut() const { return pendingCut_; }

    // The collision handler; public so a test can feed it a report. A cut it finds is only
    // noted here and applied at the start of the next step: the report is raised inside
    // the solver's step, which must not change the rope it is stepping.
    void OnCollision(const std::vector<engine::RopeContact>& contacts);

private:
    int GetActorIndex(int particle) const;
    void TearRope(int index);
    void ApplyAtEveryCursor(float d);
    void ReelIn();

    engine::WeakRef<StageRun> run_;
    // The end's controller, if the player drags the end; otherwise the end is moved by
    // something else and the rope follows the drag's rules throughout.
    engine::WeakRef<ManualRopeController> drag_;
    engine::Subscription collisions_;
    int pendingCut_ = -1;
    bool tornWithoutRun_ = false;  // a rope used outside any stage
};

}  // namespace game
