/*
 * Collects what happens to the rope and the targets in one stage and settles its outcome. Callers
 * report events through the methods, which update the state and pass the news on to listeners. A
 * cut rope or a full set of knock-outs is judged in Update, while a target that gives up loses the
 * stage at once.
 */
#include "game/stage/StageRun.h"


namespace game {

const char* FailReasonText(FailReason r) {
    switch (r) {
        case FailReason::CutByBlade: return "Cut by a blade";
        case FailReason::TiedTooLoosely: return "Tied too loosely";
        case FailReason::None: break;
    }
    return "";
}

// An outcome hides a torn rope, and a torn rope hides a fixed end.
StagePhase StageRun::phase() const {
    if (outcome_ == StageOutcome::Cleared) return StagePhase::Cleared;
    if (outcome_ == StageOutcome::Failed) return StagePhase::Failed;
    if (torn_) return StagePhase::Torn;
    return endFixed_ ? StagePhase::Tying : StagePhase::Dragging;
}

void StageRun::AddTarget(TargetScaler& t) { targets_.push_back(&t); }

void StageRun::FixedUpdate() {
    // Counts physics steps, not seconds; EndReleased stops the count without clearing it.
    if (endFixed_ && plainPin_ && !torn_) tyingTime_ = tyingTime_ + 1;
}

void StageRun::Update() {
    if (decided()) return;
    // Tested before the targets, so a rope cut in the same frame as the last knock-out loses the
    // stage.
    if (torn_) {
        Decide(StageOutcome::Failed, FailReason::CutByBlade);
        return;
    }
    // Targets must be added before the first Update: with none, 0 < 0 is false and the stage is
    // cleared at once.
    if (knockedOut_ < targets_.size()) return;
    Decide(StageOutcome::Cleared, FailReason::None);
}

void StageRun::EndFixed(bool plainPin) {
    endFixed_ = true;
    plainPin_ = plainPin;
    OnEndFixed.Raise(plainPin);
}

void StageRun::TargetSqueezed(TargetScaler& t) { OnTargetSqueezed.Raise(t); }

void StageRun::EndReleased() { endFixed_ = false; }

void StageRun::RopeTorn() {
    if (torn_) return;
    torn_ = true;
    OnRopeTorn.Raise();
}

void StageRun::TargetKnockedOut(TargetScaler& t) {
    // Counts calls, not distinct targets, so each target must report its knock-out once.
    ++knockedOut_;
    OnTargetKnockedOut.Raise(t);
}

void StageRun::TargetGaveUp(TargetScaler&) {
    if (!decided()) Decide(StageOutcome::Failed, FailReason::TiedTooLoosely);
}

void StageRun::Decide(StageOutcome o, FailReason r) {
    // Set before the event, so a listener that asks for phase() already sees the result.
    outcome_ = o;
    reason_ = r;
    OnOutcome.Raise(o, r);
}

}  // namespace game
