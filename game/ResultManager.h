#pragma once
// Decides, once per frame, whether the stage is cleared or failed, and reports it.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

class RopeManager;
class StageManager;

class ResultManager : public engine::Component {
public:
    static constexpr int InPlay = 0;
    static constexpr int Cleared = 1;
    static constexpr int Failed = 2;

    static void Reflect(engine::TypeTable<ResultManager>&) {}

    void Start() override;
    void Update() override;
    unsigned UsedCallbacks() const override { return kUpdate; }

    void StageClear();
    // Also called by a target that gives up the stage, after it set state to Failed.
    void StageFailed();

    engine::WeakRef<RopeManager> ropeManager;
    engine::WeakRef<StageManager> stgManager;
    int state = InPlay;
};

}  // namespace game
