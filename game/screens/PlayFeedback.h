#pragma once
// What the player feels and is asked around a stage: a short buzz when a target is knocked
// out, a success or failure pattern on the outcome, and, after a clear from level
// RatePromptFromLevel on, the rating prompt (which itself waits after an answer).
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

class StageManager;
class StageRun;

class PlayFeedback : public engine::Component {
public:
    static constexpr int RatePromptFromLevel = 5;

    StageManager* stage = nullptr;  // authored
    float ratePromptDelay = 1.2f;   // seconds after the clear, so the clear is seen first

    static void Reflect(engine::TypeTable<PlayFeedback>& t) {
        t.Field("stage", &PlayFeedback::stage);
        t.Field("ratePromptDelay", &PlayFeedback::ratePromptDelay);
    }
    void Start() override;
    unsigned UsedCallbacks() const override { return 0; }

private:
    void Bind(StageRun& run);

    engine::WeakRef<StageManager> boundStage;
    engine::Subscription runs, knock, outcome;
};

}  // namespace game
