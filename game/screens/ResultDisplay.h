#pragma once
// The result overlay: shows the panel a fixed number of physics steps after the stage's
// outcome is decided, says why a stage was lost, and handles "next" and "retry".
//
// "next" and "retry" act in NextOnClick and RetryOnClick (the buttons' authored listeners);
// GoNext and DoReset are the work behind them, for a caller (an ad's callback) that has
// already decided to move on.
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/app/EngineTypes.h"

namespace game {

class StageManager;
class StageRun;
enum class StageOutcome;
enum class FailReason;

class ResultDisplay : public engine::Component {
public:
    static constexpr int ShowDelaySteps = 40;

    static void Reflect(engine::TypeTable<ResultDisplay>& t);

    // The buttons name these in their authored "onClick" lists.
    static void RegisterButtonMethods();

    void Start() override;
    void FixedUpdate() override;
    unsigned UsedCallbacks() const override { return kFixedUpdate; }

    // Binds to the stage now in the scene and re-arms the countdown; called on every build.
    void UpdateResultManager();
    void NextOnClick();
    void RetryOnClick();
    // The restart button during play; once the stage is decided the panel's buttons decide.
    void RestartOnClick();
    void DoReset();
    void GoNext();

    // True once the panel is shown for the current stage.
    bool panelShown() const { return delay < 0; }

    // Authored.
    StageManager* stage = nullptr;
    engine::GameObject* panel = nullptr;
    engine::GameObject* clearText = nullptr;
    engine::Text* failText = nullptr;  // shows the reason a stage was lost
    engine::GameObject* nextButton = nullptr;
    engine::GameObject* retryButton = nullptr;

    engine::WeakRef<StageRun> result;
    int delay = ShowDelaySteps;

private:
    static void Show(engine::GameObject* g, bool on);

    engine::Subscription runs_, outcome_;
    bool decided_ = false;
    bool cleared_ = false;
    bool nextRequested_ = false;  // "next" waits for the ad manager's callback
};

// Finds a descendant by name, inactive ones included (depth first).
engine::GameObject* FindDescendant(engine::Transform& parent, const std::string& name);

}  // namespace game
