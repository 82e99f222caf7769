#pragma once
// A target character: held until the rope's end is fixed, then released to be dragged;
// squeezed while it rests tightly bound, then knocked out with blood, a jump and the
// "Tied" animation. A target that rests late without being bound tightly fails the stage.
// It follows the timeline of its stage's StageRun and reports its knock-out to it.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/app/EngineTypes.h"

namespace game {

class StageRun;

class TargetScaler : public engine::Component {
public:
    // The timeline counts physics steps at a plain pin (StageRun::tyingTime).
    static constexpr int ReleaseAfterSteps = 20;
    static constexpr int FrictionlessFromStep = 26;
    static constexpr int FrictionlessToStep = 59;
    static constexpr int RestTestFromStep = 61;
    static constexpr int FrictionBackFromStep = 71;
    static constexpr int FreezeDeadFromStep = 101;
    static constexpr int GiveUpFromStep = 121;
    static constexpr int BindContactsToKill = 8;       // rope contacts in one report
    static constexpr float RestDistancePerStep = 0.013f;  // world units: resting moves less
    static constexpr float SqueezeUntilScaleY = 0.85f;    // the lower body's local scale
    static constexpr float JumpStartPerStep = 0.08f;      // local units up, the first step
    static constexpr float JumpFallPerStep = 0.008f;      // less each step after
    static constexpr float JumpFloorY = 14.43f;           // local height where the jump ends

    static void Reflect(engine::TypeTable<TargetScaler>& t) {
        t.Field("lower", &TargetScaler::lower);
        t.Field("upper", &TargetScaler::upper);
        t.Field("noFricMat", &TargetScaler::noFricMat);
        t.Field("ps", &TargetScaler::ps);
        t.Field("range", &TargetScaler::range);
        t.Field("root", &TargetScaler::root);
        t.Field("bindDetector", &TargetScaler::bindDetector);
    }

    // Joins its stage's run as soon as it exists, so the run's targets are complete when
    // the stage manager announces the build.
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    unsigned UsedCallbacks() const override { return kFixedUpdate; }

    // The collider the rope touches when it is wrapped round this target.
    bool IsBindDetector(const engine::Collider& c) const { return bindDetector && &c == bindDetector; }
    // How many of the rope's contacts in the latest report touch the bind detector.
    void SetBindContacts(int contacts) { bind = contacts; }

    engine::ParticleSystem* ps = nullptr;
    engine::Transform* lower = nullptr;
    engine::Transform* upper = nullptr;
    engine::PhysicMaterial* noFricMat = nullptr;
    engine::PhysicMaterial* fricMat = nullptr;
    engine::CapsuleCollider* col = nullptr;
    engine::GameObject* range = nullptr;
    int bind = 0;
    bool isDead = false;
    bool isSqueezed = false;  // the squeeze has begun
    engine::CapsuleCollider* root = nullptr;
    engine::Collider* bindDetector = nullptr;
    engine::WeakRef<StageRun> run;
    engine::Rigidbody* rig = nullptr;
    engine::Vec3 prevPos;
    bool isJumping = false;
    engine::Vec3 jumpVec;

private:
    void SetKinematic(bool on);
    void SetRootMaterial(engine::PhysicMaterial* m);
    void Die();
};

}  // namespace game
