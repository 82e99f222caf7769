/*
 * Runs the rope's length and its cutting, one physics step at a time. Start sorts the cursors and
 * records the starting rest length, and FixedUpdate then picks one length rule per step: tighten
 * while tying, reel in after release, otherwise follow the drag. Solver contacts arrive separately
 * in OnCollision, which passes counts to the targets and leaves a blade cut in pendingCut_ for the
 * next FixedUpdate. Once the rope is torn its length is no longer changed here; only the texture
 * scale still follows it.
 */
#include "game/rope/RopeManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "game/rope/Blade.h"
#include "game/rope/ManualRopeController.h"
#include "game/stage/StageRun.h"
#include "game/stage/TargetScaler.h"

namespace game {

void RopeManager::Start() {
    run_ = GetComponentInParent<StageRun>();
    solver = GetComponent<engine::RopeSolver>();
    if (solver)
        collisions_ = solver->OnCollision.Connect(
            LifeToken(), [this](engine::RopeSolver&, const std::vector<engine::RopeContact>& c) { OnCollision(c); });
    if (!rope) {
        engine::Log::ErrorF("RopeManager on \"{0}\": no rope", name());
        return;
    }
    ext = rope->GetComponent<engine::ExtrudedRopeRenderer>();
    if (engine::Transform* end = rope->endAttachment()) drag_ = end->gameObject().GetComponent<ManualRopeController>();
    std::vector<engine::RopeCursor*> all = rope->gameObject().GetComponents<engine::RopeCursor>();
    cursors.assign(all.size(), nullptr);
    for (engine::RopeCursor* c : all) {
        // Slots run back from the rope's end in hundredths: positions 1.0, 0.99 and 0.98 take
        // slots 0, 1 and 2. With three cursors, one at 0.5 works out as slot 50, so it is logged
        // and left out.
        long idx = std::lround((1.0 - c->position()) * 100.0);
        if (idx < 0 || idx >= static_cast<long>(cursors.size()) || cursors[static_cast<size_t>(idx)]) {
            engine::Log::ErrorF("RopeManager: cursor at {0} has no free slot among {1} cursors",
                                c->position(), all.size());
            continue;
        }
        cursors[static_cast<size_t>(idx)] = c;
    }
    // Closes the gaps left by skipped cursors, so later loops can use the entries without null
    // checks.
    std::erase(cursors, nullptr);
    // Serves as the floor for every later shortening and as the divisor for the texture scale.
    initLength = rope->restLength();
}

bool RopeManager::isTorn() const {
    StageRun* r = run_.Get();
    return r ? r->isTorn() : tornWithoutRun_;
}

// Rest length is read afresh for each cursor because ChangeLength takes a whole length, not a
// difference. The steps therefore add up: three cursors at 0.02 lengthen the rope by 0.06.
void RopeManager::ApplyAtEveryCursor(float d) {
    for (engine::RopeCursor* c : cursors) c->ChangeLength(rope->restLength() + d);
}

void RopeManager::ReelIn() {
    engine::Transform* a = rope->startAttachment();
    engine::Transform* b = rope->endAttachment();
    if (!a || !b || cursors.empty()) return;
    float rest = rope->restLength();
    float target = std::max(initLength, engine::Distance(a->position(), b->position()));
    if (rest <= target || rope->CalculateLength() >= rest * GrowStretchRatio) return;
    // Sharing out the excess keeps the last step from passing the target: with rest 5.0, target
    // 4.97 and three cursors, each takes 0.01 instead of 0.02.
    float perCursor = std::min(ReelLengthPerStep, (rest - target) / static_cast<float>(cursors.size()));
    ApplyAtEveryCursor(-perCursor);
}

void RopeManager::FixedUpdate() {
    if (!rope) return;
    if (pendingCut_ >= 0) {
        int at = pendingCut_;
        // Cleared before tearing, so one noted cut is applied once.
        pendingCut_ = -1;
        TearRope(at);
    }
    StageRun* r = run_.Get();
    if (!isTorn()) {
        if (r && r->isTying()) {
            float rest = rope->restLength();
            if (rest > initLength + TightenMarginLength && rope->CalculateLength() < rest * TightenStretchRatio &&
                !cursors.empty()) {
                size_t n = cursors.size();
                cursors[0]->ChangeLength(rope->restLength() - TightenLengthPerStep);
                for (size_t i = 1; i + 1 < n; ++i)
                    cursors[i]->ChangeLength(rope->restLength() - TightenLengthPerStep);
                cursors[n - 1]->ChangeLength(rope->restLength() - TightenLengthPerStep);
            }
        } else if (ManualRopeController* d = drag_.Get(); d && d->letGo()) {
            ReelIn();
        } else {
            // Growing above 1.17 and shrinking below 1.1 leaves a band where nothing changes, so
            // the rope does not flicker between the two. At rest length 10 it grows when longer
            // than 11.7 and shrinks when shorter than 11.
            if (rope->CalculateLength() > rope->restLength() * GrowStretchRatio &&
                rope->activeParticleCount() < MaxParticles)
                ApplyAtEveryCursor(GrowLengthPerStep);
            // Measured again because the growth just above may have changed the rest length.
            float l = rope->CalculateLength(), rest = rope->restLength();
            if (l < rest * SlackStretchRatio && rest > initLength + SlackMarginLength) ApplyAtEveryCursor(-ShrinkLengthPerStep);
        }
        int t = r ? r->tyingTime() : 0;
        // The scale is tested before the subtraction, so it can end slightly under the minimum:
        // from 1.0, thirteen steps give 0.701 and a fourteenth gives 0.678.
        if (ext && t >= ThinFirstStep && t <= ThinLastStep && ext->thicknessScale() > ThinMinScale)
            ext->SetThicknessScale(ext->thicknessScale() - ThinScalePerStep);
    }
    // Scales the texture with the length, so a rope drawn at twice its starting length gets a
    // scale of 2 along it and the pattern is not stretched.
    if (ext && initLength > 0) ext->SetTextureScale({ext->textureScale().x, rope->CalculateLength() / initLength});
}

void RopeManager::OnCollision(const std::vector<engine::RopeContact>& contacts) {
    StageRun* r = run_.Get();
    if (isTorn() || pendingCut_ >= 0 || (r && r->outcome() == StageOutcome::Cleared)) return;
    static const std::vector<TargetScaler*> none;
    const std::vector<TargetScaler*>& targets = r ? r->targets() : none;
    std::vector<int> counts(targets.size(), 0);
    bool blade = false;
    engine::PhysicsWorld* physics = engine::PhysicsWorld::Find();
    for (const engine::RopeContact& contact : contacts) {
        engine::Collider* c = physics ? physics->ColliderAt(contact.collider) : nullptr;
        if (!c) continue;
        engine::GameObject& g = c->gameObject();
        if (IsBlade(g)) {
            // The loop stops at the first blade contact, so a report adds one however many
            // particles touch the blade.
            TearResistLimit = TearResistLimit + 1;
            if (TearResistLimit >= BladeReportsToCut && rope) {
                int i = GetActorIndex(contact.particle);
                // Keeps cuts at least two elements from either end. It also rejects the 0 that
                // GetActorIndex returns for a particle it cannot find.
                if (i >= 2 && i < rope->activeParticleCount() - 2) pendingCut_ = i;
            }
            blade = true;
            break;
        }
        for (size_t j = 0; j < targets.size(); ++j)
            if (targets[j] && targets[j]->IsBindDetector(*c)) counts[j] = counts[j] + 1;
    }
    for (size_t j = 0; j < targets.size(); ++j)
        if (targets[j]) targets[j]->SetBindContacts(counts[j]);
    // A single report without a blade starts the count over.
    if (!blade) TearResistLimit = 0;
}

int RopeManager::GetActorIndex(int particle) const {
    if (!rope) return 0;
    const auto& elements = rope->elements();
    // Elements beyond the active particle count are not searched.
    size_t limit = std::min(elements.size(), static_cast<size_t>(std::max(0, rope->activeParticleCount())));
    for (size_t i = 0; i < limit; ++i)
        if (elements[i].particle1 == particle) return static_cast<int>(i);
    return 0;
}

// The run is told last, so whoever reacts to the event finds the rope already divided and its
// constraints rebuilt.
void RopeManager::TearRope(int index) {
    collisions_.Reset();  // reports after the cut are ignored
    if (mat) rope->SetCollisionMaterial(mat);
    rope->Tear(index);
    rope->RebuildConstraints();
    if (StageRun* r = run_.Get()) r->RopeTorn();  // the floor gives way on this event
    else tornWithoutRun_ = true;
}

}  // namespace game
