/*
 * Turns the events of a stage run into vibrations and a delayed rating prompt. Start has the stage
 * manager hand over each run, and Bind connects to that run's knock-outs and outcome, keeping the
 * connections in members that the next Bind overwrites.
 */
#include "game/screens/PlayFeedback.h"

#include "framework/core/SchedulingExtensions.h"
#include "framework/rating/RateManager.h"
#include "framework/vibration/VibrationManager.h"
#include "game/stage/StageManager.h"
#include "game/stage/StageRun.h"

namespace game {

using Vibration = zk::VibrationManager::VibrationType;

void PlayFeedback::Start() {
    if (!stage) return;
    boundStage = stage;
    runs = stage->EachRun(LifeToken(), [this](StageRun& r) { Bind(r); });
}

void PlayFeedback::Bind(StageRun& r) {
    knock = r.OnTargetKnockedOut.Connect(
        LifeToken(), [](TargetScaler&) { zk::VibrationManager::Instance().Vibrate(Vibration::ImpactMedium); });
    outcome = r.OnOutcome.Connect(LifeToken(), [this](StageOutcome o, FailReason) {
        bool cleared = o == StageOutcome::Cleared;
        zk::VibrationManager::Instance().Vibrate(cleared ? Vibration::NotificationSuccess
                                                         : Vibration::NotificationFailure);
        StageManager* s = boundStage.Get();
        // current is read when the outcome arrives, through a weak reference. Clearing level 4
        // asks nothing; clearing level 5 does.
        if (cleared && s && s->current >= RatePromptFromLevel)
            zk::SchedulingExtensions::DoAfterSeconds(*this, ratePromptDelay,
                                                     [] { zk::RateManager::Instance().ShowRateDialog(); });
    });
}

}  // namespace game
