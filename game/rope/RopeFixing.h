#pragma once
// A pin: a trigger that catches the rope's draggable end. A plain pin fixes it for good; a
// turntable pin (its authored `turntable`, or in older content a name containing "Rotate"
// two levels below the turntable) carries the end round until the turntable points along
// the rope, then lets it go and sinks away. It reports both to its stage's StageRun.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/app/EngineTypes.h"

namespace game {

class RopeManager;
class StageRun;

class RopeFixing : public engine::Component {
public:
    static constexpr int Idle = 0;
    static constexpr int Turning = 1;
    static constexpr int Done = 2;
    static constexpr float ReleaseWithin = 3.0f;
    static constexpr float TurnGain = 0.02f;
    static constexpr float SinkTo = -18.0f;

    static void Reflect(engine::TypeTable<RopeFixing>& t) { t.Field("turntable", &RopeFixing::rotTable); }

    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    unsigned UsedCallbacks() const override { return kFixedUpdate; }

    // Heading of the rope's first ten elements about the vertical axis, pointing back
    // towards its start, in [-180, 180]; 0 for a rope of fewer than 13 particles.
    static float RopeHeading(engine::Rope& rope);
    // Degrees to turn this step from heading b towards a (the shorter way, 2 % of it).
    static float TurnStep(float a, float b);

    engine::WeakRef<StageRun> run;
    engine::WeakRef<RopeManager> rope;  // the stage's rope
    engine::Transform* rotTable = nullptr;  // authored as "turntable"
    engine::GameObject* stage = nullptr;
    engine::Transform* ropeEnd = nullptr;
    int rotating = Idle;

private:
    bool IsTurntablePin() const;
    bool IsRopeEnd(const engine::GameObject& g) const;
};

}  // namespace game
