#pragma once
// A pin: a trigger that catches the rope's end "End". A plain pin fixes it for good; a
// turntable pin (name containing "Rotate", two levels below the turntable) carries the end
// round until the turntable points along the rope, then lets it go and sinks away.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/EngineTypes.h"

namespace game {

class RopeManager;

class RopeFixing : public engine::Component {
public:
    static constexpr int Idle = 0;
    static constexpr int Turning = 1;
    static constexpr int Done = 2;
    static constexpr float ReleaseWithin = 3.0f;
    static constexpr float TurnGain = 0.02f;
    static constexpr float SinkTo = -18.0f;

    static void Reflect(engine::TypeTable<RopeFixing>&) {}

    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    unsigned UsedCallbacks() const override { return kFixedUpdate; }

    // Heading of the rope's first ten elements about the vertical axis, pointing back
    // towards its start, in [-180, 180]; 0 for a rope of fewer than 13 particles.
    static float RopeHeading(engine::Rope& rope);
    // Degrees to turn this step from heading b towards a (the shorter way, 2 % of it).
    static float TurnStep(float a, float b);

    engine::WeakRef<RopeManager> ropeManager;
    engine::Transform* rotTable = nullptr;
    engine::GameObject* stage = nullptr;
    engine::Transform* ropeEnd = nullptr;
    int rotating = Idle;

private:
    bool IsTurntablePin() const;
};

}  // namespace game
