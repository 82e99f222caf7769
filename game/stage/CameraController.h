#pragma once
// Glides the camera to the close-up pose marked by cam2 once the rope is fixed at a plain
// pin, then shakes it once. The camera lives in the scene across stages: when the stage is
// rebuilt it returns to its starting pose and follows the new stage's run from the next
// physics step.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/app/EngineTypes.h"

namespace game {

class StageManager;
class StageRun;

class CameraController : public engine::Component {
public:
    static constexpr int GlideSteps = 20;
    static constexpr float GlideFraction = 0.05f;
    static constexpr int ShakeAtStep = 31;

    static void Reflect(engine::TypeTable<CameraController>& t);

    void Start() override;
    void FixedUpdate() override;
    unsigned UsedCallbacks() const override { return kFixedUpdate; }

    engine::Routine Shake(float duration, float magnitude, float freqInShake);

    engine::Camera* cam = nullptr;
    engine::Camera* cam2 = nullptr;           // authored
    StageManager* stages = nullptr;           // authored: whose stage the camera follows
    engine::WeakRef<StageRun> run;
    bool camMove = false;
    engine::Vec3 camDist;
    engine::Vec3 camRot;
    float camFoV = 0;
    int count = 0;

private:
    void ReturnToStartPose();

    engine::Vec3 startPosition_;
    engine::Quat startRotation_;
    float startFoV_ = 60;
    engine::RoutineHandle shake_;
    engine::Subscription runs_;
    engine::WeakRef<StageRun> built_;  // the latest run built, until the next step takes it
    bool rebuilt_ = false;
};

}  // namespace game
