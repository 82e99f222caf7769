/*
 * Shows the result panel a few physics steps after a run is decided and passes the player's choice
 * to the stage manager. UpdateResultManager resets the state for each run and listens for its
 * outcome, which only sets flags; FixedUpdate counts down and shows the panel. The buttons hide
 * what was shown before they ask for a stage, since starting a new run does not hide it.
 */
#include "game/screens/ResultDisplay.h"

#include "engine/core/Log.h"
#include "engine/ui/PersistentCall.h"
#include "framework/ads/AdManager.h"
#include "game/stage/StageManager.h"
#include "game/stage/StageRun.h"

namespace game {

// Searches depth first and returns the first match, or null. The parent's own name is not tested.
engine::GameObject* FindDescendant(engine::Transform& parent, const std::string& name) {
    for (engine::Transform* c : parent.children()) {
        if (c->gameObject().name() == name) return &c->gameObject();
        if (engine::GameObject* g = FindDescendant(*c, name)) return g;
    }
    return nullptr;
}

void ResultDisplay::Reflect(engine::TypeTable<ResultDisplay>& t) {
    t.Field("stage", &ResultDisplay::stage);
    t.Field("panel", &ResultDisplay::panel);
    t.Field("clearText", &ResultDisplay::clearText);
    t.Field("failText", &ResultDisplay::failText);
    t.Field("nextButton", &ResultDisplay::nextButton);
    t.Field("retryButton", &ResultDisplay::retryButton);
}

void ResultDisplay::RegisterButtonMethods() {
    engine::MethodRegistry::Register<ResultDisplay>("NextOnClick", [](ResultDisplay& d) { d.NextOnClick(); });
    engine::MethodRegistry::Register<ResultDisplay>("RetryOnClick", [](ResultDisplay& d) { d.RetryOnClick(); });
    engine::MethodRegistry::Register<ResultDisplay>("RestartOnClick", [](ResultDisplay& d) { d.RestartOnClick(); });
}

void ResultDisplay::Start() {
    if (!stage) {
        engine::Log::Error("ResultDisplay: no stage manager (field \"stage\")");
        return;
    }
    // A stage built before this overlay started is followed at once.
    runs_ = stage->EachRun(LifeToken(), [this](StageRun&) { UpdateResultManager(); });
}

void ResultDisplay::UpdateResultManager() {
    // Dropped first, so an outcome from the earlier run can't mark the new one as decided.
    outcome_.Reset();
    StageRun* r = stage ? stage->run() : nullptr;
    result = r;
    decided_ = false;
    cleared_ = false;
    delay = ShowDelaySteps;
    if (r)
        outcome_ = r->OnOutcome.Connect(LifeToken(), [this](StageOutcome o, FailReason why) {
            decided_ = true;
            cleared_ = o == StageOutcome::Cleared;
            if (failText) failText->text = FailReasonText(why);
        });
}

void ResultDisplay::FixedUpdate() {
    // The count waits for a decision, and -1 means already shown. From a delay of 2, the first two
    // steps after the decision bring it to 0 and the third shows the panel.
    if (delay > 0) {
        if (decided_) delay = delay - 1;
    } else if (delay == 0) {
        delay = -1;
        Show(panel, true);
        if (cleared_) {
            Show(clearText, true);
            Show(nextButton, true);
        } else {
            if (failText) Show(&failText->gameObject(), true);
            Show(retryButton, true);
        }
    }
}

void ResultDisplay::NextOnClick() {
    // One request per clear: a second press while the ad is on screen does nothing.
    if (nextRequested_) return;
    nextRequested_ = true;
    // Shown or refused, the player moves on, but only when the ad manager calls back.
    engine::WeakRef<ResultDisplay> self(this);
    auto next = [self] {
        if (ResultDisplay* d = self.Get()) d->GoNext();
    };
    zk::AdManager::Instance().ShowInterstitial(next, [next](zk::AdManager::Error) { next(); });
}

void ResultDisplay::GoNext() {
    // Cleared here, when the ad manager has answered, so the next clear can make its own request.
    nextRequested_ = false;
    Show(panel, false);
    Show(clearText, false);
    Show(nextButton, false);
    if (StageManager* s = stage) s->NextStage();
}

void ResultDisplay::RetryOnClick() { DoReset(); }

void ResultDisplay::RestartOnClick() {
    StageManager* s = stage;
    // Works only in mid-run: once the outcome is known, or a move to the next stage is pending, a
    // restart would cut across it.
    if (!s || decided_ || nextRequested_) return;
    s->RestartStage();
}

// Hides only what a failure shows; the clear text and next button are GoNext's to hide.
void ResultDisplay::DoReset() {
    Show(panel, false);
    if (failText) Show(&failText->gameObject(), false);
    Show(retryButton, false);
    if (StageManager* s = stage) s->ResetStage();
}

void ResultDisplay::Show(engine::GameObject* g, bool on) {
    if (g) g->SetActive(on);
}

}  // namespace game
