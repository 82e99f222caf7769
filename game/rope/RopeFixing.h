#pragma once
// A pin: a trigger that catches the rope's draggable end. A plain pin fixes it for good; a
// turntable pin (its authored `turntable`, or in older content a name containing "Rotate"
// two levels below the turntable) carries the end round until the turntable points along
// the rope, then lets it go and sinks away. It reports both to its stage's StageRun.
//
// Besides its trigger, the end's controller offers the end to the stage's pins where the
// trigger cannot see it: a drag whose step jumped across the pin, and an end let go of near
// the pin (ReleaseReach), since the player aims the handle at the ring, not at its rim.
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
    // World units across the ground from the pin's centre: the ring's radius (0.45) and
    // about a fingertip beyond it, some 40 px on a 540 px wide portrait screen.
    static constexpr float ReleaseReach = 1.1f;

    static void Reflect(engine::TypeTable<RopeFixing>& t) { t.Field("turntable", &RopeFixing::rotTable); }

    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    unsigned UsedCallbacks() const override { return kFixedUpdate; }

    // Takes the rope's end as the trigger does: stops a moving pin, snaps the end to the
    // pin at the end's height and fixes it. False when `end` is not the rope's end, the run
    // holds the end already or this pin has done its turn.
    bool Take(engine::GameObject& end);
    bool CanTake() const;
    // How near the end's centre comes to this pin's centre, across the ground (x and z),
    // standing at p or moving along the segment from a to b.
    float GroundDistance(engine::Vec3 p) const;
    float GroundDistance(engine::Vec3 a, engine::Vec3 b) const;
    // How near across the ground the end touches the pin: the radii of both spheres.
    float TouchRadius(const engine::GameObject& end) const;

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
