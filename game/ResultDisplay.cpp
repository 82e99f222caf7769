/*
 * Counts physics steps once the stage's outcome is known, then shows the panel with the button
 * that fits it. StageManager calls UpdateResultManager after each build, which binds the new
 * ResultManager and restarts the count; the button handlers call back into StageManager and then
 * hide what was shown. Start sets only the stage reference, so it may run before or after the
 * first binding.
 */
#include "game/ResultDisplay.h"

#include "engine/core/Log.h"
#include "engine/ui/PersistentCall.h"
#include "game/ResultManager.h"
#include "game/StageManager.h"

namespace game {

// Each child is compared before its own subtree is searched, and that subtree before the next
// sibling; parent itself is not compared.
engine::GameObject* FindDescendant(engine::Transform& parent, const std::string& name) {
    for (engine::Transform* c : parent.children()) {
        if (c->gameObject().name() == name) return &c->gameObject();
        if (engine::GameObject* g = FindDescendant(*c, name)) return g;
    }
    return nullptr;
}

void ResultDisplay::Start() {
    engine::GameObject* sm = engine::GameObject::Find("StageManager");
    stage = sm ? sm->GetComponent<StageManager>() : nullptr;
    if (!stage) engine::Log::Error("ResultDisplay: no StageManager in the scene");
}

void ResultDisplay::RegisterButtonMethods() {
    engine::MethodRegistry::Register<ResultDisplay>("NextOnClick", [](ResultDisplay& d) { d.NextOnClick(); });
    engine::MethodRegistry::Register<ResultDisplay>("RetryOnClick", [](ResultDisplay& d) { d.RetryOnClick(); });
}

void ResultDisplay::UpdateResultManager() {
    engine::GameObject* s = engine::GameObject::FindWithTag("Stage");
    result = s ? s->GetComponent<ResultManager>() : nullptr;
    delay = ShowDelaySteps;
}

// delay falls only while the bound ResultManager reports an outcome: 40 such steps bring it to 0
// and the next one shows the panel. At -1 neither branch runs until UpdateResultManager sets it
// again.
void ResultDisplay::FixedUpdate() {
    if (delay > 0) {
        ResultManager* r = result.Get();
        if (r && r->state != ResultManager::InPlay) delay = delay - 1;
    } else if (delay == 0) {
        delay = -1;
        Show("Panel", true);
        ResultManager* r = result.Get();
        if (r && r->state == ResultManager::Cleared) {
            Show("ClearText", true);
            Show("NextButton", true);
        } else {
            Show("RetryButton", true);
        }
    }
}

void ResultDisplay::NextOnClick() {
    // The interstitial request goes here once an ad service exists; whether it is shown or
    // refused, the player moves on through GoNext().
    GoNext();
}

void ResultDisplay::GoNext() {
    if (StageManager* s = stage.Get()) s->NextStage();
    Show("Panel", false);
    Show("ClearText", false);
    Show("NextButton", false);
}

void ResultDisplay::RetryOnClick() { DoReset(); }

void ResultDisplay::DoReset() {
    if (StageManager* s = stage.Get()) s->ResetStage();
    Show("Panel", false);
    Show("RetryButton", false);
}

void ResultDisplay::Show(const char* child, bool on) {
    if (engine::GameObject* g = FindDescendant(transform(), child)) g->SetActive(on);
}

}  // namespace game
