#pragma once
// Swings a pin (this object) back and forth until the pin catches the rope.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

class PinMotion : public engine::Component {
public:
    static void Reflect(engine::TypeTable<PinMotion>& t) {
        t.Field("isMoving", &PinMotion::isMoving);
        t.Field("moveX", &PinMotion::moveX);
        t.Field("moveZ", &PinMotion::moveZ);
        t.Field("cycleTime", &PinMotion::cycleTime);
    }

    void Start() override { initPos = transform().localPosition(); }
    void Update() override;
    unsigned UsedCallbacks() const override { return kUpdate; }
    // The pin caught the rope: it stays where it is from now on.
    void Stop() { isMoving = false; }

    bool isMoving = true;
    float moveX = 0;
    // Amplitude along local y, whatever the name says; authored content relies on it.
    float moveZ = 0;
    float cycleTime = 5;
    engine::Vec3 initPos;
    float elapsed = 0;
};

}  // namespace game
