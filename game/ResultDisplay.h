#pragma once
// The result overlay: shows the panel a fixed number of physics steps after the stage's
// outcome is decided, and handles "next" and "retry".
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

class ResultManager;
class StageManager;

class ResultDisplay : public engine::Component {
public:
    static constexpr int ShowDelaySteps = 40;

    static void Reflect(engine::TypeTable<ResultDisplay>&) {}

    // The buttons name these in their authored "onClick" lists.
    static void RegisterButtonMethods();

    void Start() override;
    void FixedUpdate() override;
    unsigned UsedCallbacks() const override { return kFixedUpdate; }

    // Binds to the stage now in the scene and re-arms the countdown.
    void UpdateResultManager();
    void NextOnClick();
    void RetryOnClick();
    void DoReset();
    void GoNext();

    // True once the panel is shown for the current stage.
    bool panelShown() const { return delay < 0; }

    engine::WeakRef<ResultManager> result;
    engine::WeakRef<StageManager> stage;
    int delay = ShowDelaySteps;

private:
    void Show(const char* child, bool on);
};

// Finds a descendant by name, inactive ones included (depth first).
engine::GameObject* FindDescendant(engine::Transform& parent, const std::string& name);

}  // namespace game
