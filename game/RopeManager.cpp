/*
 * Adjusts the rope's rest length each physics step and turns solver contact reports into bind
 * counts and cuts. Start collects the targets, the cursors and the starting length, which
 * FixedUpdate uses as its baseline. RopeFixing sets isTying and lastTying to switch between
 * growing and tightening; TargetScaler reads those flags, tyingTime and the bind counts written by
 * OnCollision. A cut sets isTorn, which ends both length changes and contact handling.
 */
#include "game/RopeManager.h"

#include <cmath>

#include "engine/core/Log.h"
#include "game/ResultManager.h"
#include "game/TargetScaler.h"

namespace game {

RopeManager* FindRopeManager() {
    engine::GameObject* go = engine::GameObject::Find("Rope Solver");
    return go ? go->GetComponent<RopeManager>() : nullptr;
}

void RopeManager::Start() {
    isTying = false;
    isTorn = false;
    targets = engine::GameObject::FindGameObjectsWithTag("Enemy");
    // scaler runs parallel to targets; a target without the component keeps its null slot, so the
    // indices still match in OnCollision.
    scaler.assign(targets.size(), nullptr);
    for (size_t i = 0; i < targets.size(); ++i) {
        scaler[i] = targets[i]->GetComponent<TargetScaler>();
        if (!scaler[i])
            engine::Log::ErrorF("RopeManager: target \"{0}\" has no TargetScaler", targets[i]->name());
    }
    solver = GetComponent<engine::RopeSolver>();
    if (solver)
        subscription_ = solver->OnCollision.Subscribe(
            [this](engine::RopeSolver&, const std::vector<engine::RopeContact>& c) { OnCollision(c); });
    if (!rope) {
        engine::Log::ErrorF("RopeManager on \"{0}\": no rope", name());
        return;
    }
    ext = rope->GetComponent<engine::ExtrudedRopeRenderer>();
    std::vector<engine::RopeCursor*> all = rope->gameObject().GetComponents<engine::RopeCursor>();
    cursors.assign(all.size(), nullptr);
    for (engine::RopeCursor* c : all) {
        // Position 1.0 gets slot 0, 0.99 slot 1, 0.98 slot 2; rounding absorbs float error. A
        // cursor whose slot is outside the vector or already taken is logged and goes unused.
        long idx = std::lround((1.0 - c->position()) * 100.0);
        if (idx < 0 || idx >= static_cast<long>(cursors.size()) || cursors[static_cast<size_t>(idx)]) {
            engine::Log::ErrorF("RopeManager: cursor at {0} has no free slot among {1} cursors",
                                c->position(), all.size());
            continue;
        }
        cursors[static_cast<size_t>(idx)] = c;
    }
    // Closes the gaps left by rejected cursors, so later loops need no null check.
    std::erase(cursors, nullptr);
    initLength = rope->restLength();
    result = transform().parent() ? transform().parent()->gameObject().GetComponent<ResultManager>()
                                  : nullptr;
}

void RopeManager::OnDestroy() { Unsubscribe(); }

// A token of 0 means no subscription, so the call from OnDestroy after a cut does nothing.
void RopeManager::Unsubscribe() {
    if (solver && subscription_) solver->OnCollision.Unsubscribe(subscription_);
    subscription_ = 0;
}

// d applies per cursor and is not shared among them: the new length is worked out again from
// restLength each time.
void RopeManager::ApplyAtEveryCursor(float d) {
    for (engine::RopeCursor* c : cursors) c->ChangeLength(rope->restLength() + d);
}

void RopeManager::FixedUpdate() {
    if (!rope) return;
    if (!isTorn) {
        if (isTying) {
            if (lastTying) tyingTime = tyingTime + 1;
            float r = rope->restLength();
            // With initLength 5 and a rest length of 7, the rope tightens while it measures less
            // than 9.8, and stops for good once the rest length is down to 6.6. Without the empty
            // check, cursors[0] and n - 1 would be out of range.
            if (r > initLength + TightenMargin && rope->CalculateLength() < r * TightenStretch &&
                !cursors.empty()) {
                size_t n = cursors.size();
                cursors[0]->ChangeLength(rope->restLength() - TightenStep);
                for (size_t i = 1; i + 1 < n; ++i)
                    cursors[i]->ChangeLength(rope->restLength() - TightenStep);
                cursors[n - 1]->ChangeLength(rope->restLength() - TightenStep);
            }
        } else {
            // At a rest length of 5 the rope grows when it measures over 5.85 and may shrink when
            // under 5.5. The gap between the two keeps it from alternating.
            if (rope->CalculateLength() > rope->restLength() * GrowStretch &&
                rope->activeParticleCount() < MaxParticles)
                ApplyAtEveryCursor(GrowStep);
            float l = rope->CalculateLength(), r = rope->restLength();
            if (l < r * SlackStretch && r > initLength + SlackMargin) ApplyAtEveryCursor(-ShrinkStep);
        }
        // The test against ThinMin comes before the subtraction, so a scale of 1 ends at about
        // 0.678 after 14 steps, slightly below the minimum.
        if (ext && tyingTime >= ThinFirstStep && tyingTime <= ThinLastStep &&
            ext->thicknessScale() > ThinMin)
            ext->SetThicknessScale(ext->thicknessScale() - ThinStep);
    }
    // Scales the texture with the measured length so that its pattern is not stretched, for a torn
    // rope too.
    if (ext && initLength > 0) ext->SetTextureScale({ext->textureScale().x, rope->CalculateLength() / initLength});
}

void RopeManager::OnCollision(const std::vector<engine::RopeContact>& contacts) {
    ResultManager* res = result.Get();
    if (isTorn || (res && res->state == ResultManager::Cleared)) return;
    // Counts start at zero for each report, so bind holds the contacts of the latest report and
    // not a running sum.
    std::vector<int> counts(targets.size(), 0);
    bool blade = false;
    for (const engine::RopeContact& contact : contacts) {
        engine::PhysicsWorld* physics = engine::PhysicsWorld::Find();
        engine::Collider* c = physics ? physics->ColliderAt(contact.collider) : nullptr;
        engine::GameObject* g = c ? &c->gameObject() : nullptr;
        if (!g) continue;
        const std::string& n = g->name();
        if (n.find("lade") != std::string::npos) {
            // The break below limits this to one per report, so a cut needs blade contact in three
            // reports in a row; one without it resets the count.
            TearResistLimit = TearResistLimit + 1;
            if (TearResistLimit >= BladeReportsToCut && rope) {
                int i = GetActorIndex(contact.particle);
                // With 20 active particles, indices 2 to 17 can tear. The lower bound also rejects
                // the 0 that GetActorIndex returns when it finds no match.
                if (i >= 2 && i < rope->activeParticleCount() - 2) TearRope(i);
            }
            blade = true;
            break;
        }
        if (n == "BindDetector") {
            engine::Transform* parent = g->transform().parent();
            for (size_t j = 0; j < targets.size(); ++j)
                if (parent && &parent->gameObject() == targets[j]) counts[j] = counts[j] + 1;
        }
    }
    for (size_t j = 0; j < scaler.size(); ++j)
        if (scaler[j]) scaler[j]->bind = counts[j];
    if (!blade) TearResistLimit = 0;
}

int RopeManager::GetActorIndex(int particle) const {
    if (!rope) return 0;
    const auto& elements = rope->elements();
    size_t limit = std::min(elements.size(), static_cast<size_t>(std::max(0, rope->activeParticleCount())));
    for (size_t i = 0; i < limit; ++i)
        if (elements[i].particle1 == particle) return static_cast<int>(i);
    return 0;
}

// Needs a non-null rope, which OnCollision has checked. The stage's own RopeFloor is preferred to
// a scene-wide search. The constraints are rebuilt last, so that they follow the elements as they
// are after the tear.
void RopeManager::TearRope(int index) {
    Unsubscribe();
    engine::Transform* stageRoot = transform().parent();
    engine::Transform* floor = stageRoot ? stageRoot->Find("RopeFloor") : nullptr;
    engine::GameObject* floorObject = floor ? &floor->gameObject() : engine::GameObject::Find("RopeFloor");
    if (floorObject) floorObject->SetActive(false);
    if (mat) rope->SetCollisionMaterial(mat);
    isTorn = true;
    rope->Tear(index);
    rope->RebuildConstraints();
}

}  // namespace game
