/*
 * Takes one target through being tied: it is released to physics, squeezed while enough rope
 * contacts hold it, and then dies with a small jump, or fails the stage if too few contacts hold
 * it late on. The timing follows RopeManager's tyingTime, which advances only under a plain pin,
 * and bind comes from its OnCollision. The active flag of range doubles as state: inactive means
 * that the target has been let loose.
 */
#include "game/TargetScaler.h"

#include "engine/core/Log.h"
#include "game/ResultManager.h"
#include "game/RopeManager.h"

namespace game {

void TargetScaler::Start() {
    ropeManager = FindRopeManager();
    engine::GameObject* stage = engine::GameObject::FindWithTag("Stage");
    result = stage ? stage->GetComponent<ResultManager>() : nullptr;
    engine::Transform* t = transform().Find("BloodParticle");
    ps = t ? t->gameObject().GetComponent<engine::ParticleSystem>() : nullptr;
    col = GetComponent<engine::CapsuleCollider>();
    t = transform().Find("TyingRange");
    range = t ? &t->gameObject() : nullptr;
    rig = GetComponent<engine::Rigidbody>();
    t = transform().Find("root");
    root = t ? t->gameObject().GetComponent<engine::CapsuleCollider>() : nullptr;
    // Kept now because the collider's material is later swapped for noFricMat and has to be put
    // back.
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
    RopeManager* m = ropeManager.Get();
    if (!m) return;
    const int T = m->tyingTime;
    const bool torn = m->isTorn;
    const bool held = range && range->activeSelf();

    // A turntable pin (lastTying false) frees the target at once; a plain pin does so only after
    // tyingTime passes ReleaseAfter.
    if (m->isTying && (T > ReleaseAfter || !m->lastTying) && held && !torn) {
        SetKinematic(false);
        range->SetActive(false);
    }
    // When a turntable lets the rope go, the target is held again and range is reactivated for the
    // next pin. After a tear it is held too, but range stays as it was.
    if (torn || (!m->isTying && range && !range->activeSelf())) {
        SetKinematic(true);
        if (!torn && range) range->SetActive(true);
    }
    if (T >= FrictionlessFrom && T <= FrictionlessTo && !torn) SetRootMaterial(noFricMat);
    if (T >= FrictionBackFrom && isDead) SetRootMaterial(fricMat);
    if (T >= FreezeDeadFrom && isDead) SetKinematic(true);

    if (!isDead && range && !range->activeSelf() && T >= RestTestFrom) {
        engine::Vec3 pos = transform().position();
        ResultManager* res = result.Get();
        // prevPos dates from the last step that entered this block, or from Start at first, so
        // only a target that has nearly stopped moving is judged.
        if (res && res->state == ResultManager::InPlay && m->isTying && !torn &&
            engine::Distance(prevPos, pos) < RestDistance) {
            if (bind >= BindToKill) {
                if (lower && upper) {
                    engine::Vec3 l = lower->localScale(), u = upper->localScale();
                    // lower shrinks by 1 % per step, from 1 to 0.99 to 0.9801, down to
                    // SqueezeUntil; death then waits for a running particle system to stop.
                    if (l.y > SqueezeUntil) {
                        lower->SetLocalScale({l.x, l.y * 0.99f, l.z * 0.99f});
                        upper->SetLocalScale({u.x, u.y * 1.01f, u.z * 1.01f});
                    } else if (!ps || ps->isStopped()) {
                        Die();
                    }
                }
            } else if (T >= GiveUpFrom) {
                // Leaving InPlay also keeps this test from reporting the failure again, here or in
                // another target.
                res->state = ResultManager::Failed;
                res->StageFailed();
            }
        }
        prevPos = transform().position();
    }

    if (isJumping) {
        if (transform().localPosition().y < JumpFloor) {
            isJumping = false;
            SetKinematic(false);
        } else {
            // The body is kinematic during the jump, so the arc is made by hand: jumpVec.y loses
            // JumpFall each step. Below JumpFloor, physics takes over again.
            transform().Translate(jumpVec);
            jumpVec.y -= JumpFall;
        }
    }
}

// lower and upper must be set, which the caller checks. isDead shuts off the rest test in
// FixedUpdate, so this runs once.
void TargetScaler::Die() {
    engine::Vec3 l = lower->localScale(), u = upper->localScale();
    lower->SetLocalScale({l.x, 0.5f, 0.5f});
    upper->SetLocalScale({u.x, 2.0f, 2.0f});
    if (col) col->SetCenter({0, 0.75f, -0.05f});
    isDead = true;
    if (ps) ps->Play();
    if (engine::Animator* a = GetComponent<engine::Animator>()) a->Play("Tied");
    isJumping = true;
    jumpVec = {0, JumpStart, 0};
    SetKinematic(true);
}

}  // namespace game
