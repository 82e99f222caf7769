#pragma once
// One attempt at a stage, from the first drag to its outcome. It sits on the stage root and
// owns the state every piece of the stage follows: whether the rope's end is fixed and at
// which kind of pin, the physics steps spent at a plain pin (the targets' timeline), whether
// the rope is cut, and the outcome with its reason. The pieces report to it; it raises the
// events below. Nothing else writes this state.
//
// To react to play (feedback, prompts, skins), subscribe to StageManager::OnStageBuilt and,
// from there, to the new run's events. A run dies with its stage: do not keep it past
// StageManager::OnStageBuilt's next call, or hold it in an engine::WeakRef.
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

class TargetScaler;

enum class StagePhase { Dragging, Tying, Torn, Cleared, Failed };
// The numbers are the stage states of the headless result line and the replay tests.
enum class StageOutcome { Undecided = 0, Cleared = 1, Failed = 2 };
enum class FailReason { None, CutByBlade, TiedTooLoosely };

// What the failure panel says: "Cut by a blade", "Tied too loosely"; empty for None.
const char* FailReasonText(FailReason r);

class StageRun : public engine::Component {
public:
    static void Reflect(engine::TypeTable<StageRun>& t) { t.Field("hint", &StageRun::hint); }

    // Counts the step at a plain pin before any other piece of the stage runs its step.
    void FixedUpdate() override;
    int ExecutionOrder() const override { return -20; }
    // The outcome is decided once per frame: a cut rope first, then every target down.
    void Update() override;
    unsigned UsedCallbacks() const override { return kFixedUpdate | kUpdate; }

    StagePhase phase() const;
    bool isTying() const { return endFixed_; }   // the rope's end is held by a pin
    bool lastTying() const { return plainPin_; } // ... and that pin is a plain one
    bool isTorn() const { return torn_; }
    int tyingTime() const { return tyingTime_; } // steps at a plain pin; never goes back
    StageOutcome outcome() const { return outcome_; }
    FailReason failReason() const { return reason_; }
    bool decided() const { return outcome_ != StageOutcome::Undecided; }

    // The stage's targets, complete once the stage is built (when StageManager::OnStageBuilt
    // is raised). The rope is the stage's RopeManager (GetComponentInChildren).
    const std::vector<TargetScaler*>& targets() const { return targets_; }

    // Reports from the stage's pieces.
    void AddTarget(TargetScaler& t);         // a target of this stage started
    void EndFixed(bool plainPin);
    void EndReleased();                      // a turntable let the end go
    void RopeTorn();                         // the cut has been applied to the rope
    void TargetSqueezed(TargetScaler& t);    // the squeeze began; once per target
    void TargetKnockedOut(TargetScaler& t);  // once per target
    void TargetGaveUp(TargetScaler& t);      // came to rest tied too loosely: the stage is lost

    // The rope's end was taken by a pin (true: a plain pin, false: a turntable's).
    engine::Event<bool> OnEndFixed;
    // A target bound tightly at rest began to be squeezed.
    engine::Event<TargetScaler&> OnTargetSqueezed;
    // A target was tied up and knocked out.
    engine::Event<TargetScaler&> OnTargetKnockedOut;
    // The rope was cut; the outcome (failed, cut by a blade) follows within the frame.
    engine::Event<> OnRopeTorn;
    // Raised once per run, when it is cleared or failed.
    engine::Event<StageOutcome, FailReason> OnOutcome;

    // Authored: the line shown under the stage while it is played; may be empty.
    std::string hint;

private:
    void Decide(StageOutcome o, FailReason r);

    std::vector<TargetScaler*> targets_;
    size_t knockedOut_ = 0;
    bool endFixed_ = false;
    bool plainPin_ = false;
    bool torn_ = false;
    int tyingTime_ = 0;
    StageOutcome outcome_ = StageOutcome::Undecided;
    FailReason reason_ = FailReason::None;
};

}  // namespace game
