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
    builtToken = stage->OnStageBuilt.Subscribe([this](StageRun& r) { Bind(r); });
    if (StageRun* r = stage->run()) Bind(*r);
}

void PlayFeedback::OnDestroy() {
    Unbind();
    if (StageManager* s = boundStage.Get()) s->OnStageBuilt.Unsubscribe(builtToken);
}

void PlayFeedback::Unbind() {
    if (StageRun* r = run.Get()) {
        r->OnTargetKnockedOut.Unsubscribe(knockToken);
        r->OnOutcome.Unsubscribe(outcomeToken);
    }
    run = nullptr;
}

void PlayFeedback::Bind(StageRun& r) {
    Unbind();
    run = &r;
    knockToken = r.OnTargetKnockedOut.Subscribe(
        [](TargetScaler&) { zk::VibrationManager::Instance().Vibrate(Vibration::ImpactMedium); });
    outcomeToken = r.OnOutcome.Subscribe([this](StageOutcome o, FailReason) {
        bool cleared = o == StageOutcome::Cleared;
        zk::VibrationManager::Instance().Vibrate(cleared ? Vibration::NotificationSuccess
                                                         : Vibration::NotificationFailure);
        StageManager* s = boundStage.Get();
        if (cleared && s && s->current >= RatePromptFromLevel)
            zk::SchedulingExtensions::DoAfterSeconds(*this, ratePromptDelay,
                                                     [] { zk::RateManager::Instance().ShowRateDialog(); });
    });
}

}  // namespace game
