/*
 * Takes a target from held, through release and squeeze, to knocked out and frozen. Awake joins
 * the parent StageRun and Start collects the parts; from then on FixedUpdate reads the run's step
 * count, pin and torn state afresh. The active state of range doubles as the "still held" flag.
 * The run counts its step first, so the thresholds meet the current value.
 */
#include "game/stage/TargetScaler.h"

#include "engine/core/Log.h"
#include "game/stage/StageRun.h"

namespace game {

void TargetScaler::Awake() {
    run = GetComponentInParent<StageRun>();
    if (StageRun* r = run.Get()) r->AddTarget(*this);
}

void TargetScaler::Start() {
    // Parts not named in the content are found by their conventional child names.
    auto child = [this](const char* n) -> engine::GameObject* {
        engine::Transform* t = transform().Find(n);
        return t ? &t->gameObject() : nullptr;
    };
    if (!ps)
        if (engine::GameObject* g = child("BloodParticle")) ps = g->GetComponent<engine::ParticleSystem>();
    if (!range) range = child("TyingRange");
    if (!root)
        if (engine::GameObject* g = child("root")) root = g->GetComponent<engine::CapsuleCollider>();
    if (!bindDetector)
        if (engine::GameObject* g = child("BindDetector")) bindDetector = g->GetComponent<engine::Collider>();
    col = GetComponent<engine::CapsuleCollider>();
    rig = GetComponent<engine::Rigidbody>();
    // Remembered before noFricMat replaces it, so that the dead target can get it back.
    fricMat = root ? root->material() : nullptr;
    if (!range || !rig || !root || !lower || !upper)
        engine::Log::ErrorF("TargetScaler on \"{0}\": incomplete target (needs TyingRange, a rigid "
                            "body, root collider, lower and upper)", name());
    prevPos = transform().position();
}

void TargetScaler::SetKinematic(bool on) {
    if (rig) rig->SetKinematic(on);
}

void TargetScaler::SetRootMaterial(engine::PhysicMaterial* m) {
    if (root) root->SetMaterial(m);
}

void TargetScaler::FixedUpdate() {
    StageRun* m = run.Get();
    if (!m) return;
    const int T = m->tyingTime();
    const bool torn = m->isTorn();
    const bool held = range && range->activeSelf();

    // A plain pin holds the target until step 21; a turntable's pin releases it at once.
    if (m->isTying() && (T > ReleaseAfterSteps || !m->lastTying()) && held && !torn) {
        SetKinematic(false);
        range->SetActive(false);
    }
    // A cut rope or a released end freezes the target again. An active range also re-arms the
    // release above for the next pin.
    if (torn || (!m->isTying() && range && !range->activeSelf())) {
        SetKinematic(true);
        if (!torn && range) range->SetActive(true);
    }
    if (T >= FrictionlessFromStep && T <= FrictionlessToStep && !torn) SetRootMaterial(noFricMat);
    if (T >= FrictionBackFromStep && isDead) SetRootMaterial(fricMat);
    if (T >= FreezeDeadFromStep && isDead) SetKinematic(true);

    // The dead skip this block, so Die runs once. prevPos is refreshed here alone, so the first
    // test measures the whole way from the Start position.
    if (!isDead && range && !range->activeSelf() && T >= RestTestFromStep) {
        engine::Vec3 pos = transform().position();
        if (!m->decided() && m->isTying() && !torn &&
            engine::Distance(prevPos, pos) < RestDistancePerStep) {
            if (bind >= BindContactsToKill) {
                if (lower && upper) {
                    engine::Vec3 l = lower->localScale(), u = upper->localScale();
                    // Each resting step takes 1% off the lower part and adds 1% to the upper. From
                    // a scale of 1, y passes 0.85 after 17 steps (about 0.843); then Die waits for
                    // ps to stop.
                    if (l.y > SqueezeUntilScaleY) {
                        if (!isSqueezed) {
                            isSqueezed = true;
                            m->TargetSqueezed(*this);
                        }
                        lower->SetLocalScale({l.x, l.y * 0.99f, l.z * 0.99f});
                        upper->SetLocalScale({u.x, u.y * 1.01f, u.z * 1.01f});
                    } else if (!ps || ps->isStopped()) {
                        Die();
                    }
                }
            } else if (T >= GiveUpFromStep) {
                // Repeats on each loosely tied resting step until the run is decided.
                m->TargetGaveUp(*this);
            }
        }
        prevPos = transform().position();
    }

    if (isJumping) {
        // Tested before moving, so a target already below the floor ends its jump without rising.
        // Otherwise the steps are 0.08, 0.072 and so on, peaking 0.44 up after ten.
        if (transform().localPosition().y < JumpFloorY) {
            isJumping = false;
            SetKinematic(false);
        } else {
            transform().Translate(jumpVec);
            jumpVec.y -= JumpFallPerStep;
        }
    }
}

// Needs lower and upper, which the caller has checked. The final scales are fixed, wherever the
// squeeze stopped.
void TargetScaler::Die() {
    engine::Vec3 l = lower->localScale(), u = upper->localScale();
    lower->SetLocalScale({l.x, 0.5f, 0.5f});
    upper->SetLocalScale({u.x, 2.0f, 2.0f});
    if (col) col->SetCenter({0, 0.75f, -0.05f});
    isDead = true;
    if (ps) ps->Play();
    if (engine::Animator* a = GetComponent<engine::Animator>()) a->Play("Tied");
    isJumping = true;
    jumpVec = {0, JumpStartPerStep, 0};
    // Kinematic during the jump, so physics does not compete with Translate.
    SetKinematic(true);
    if (StageRun* r = run.Get()) r->TargetKnockedOut(*this);
}

}  // namespace game
