#pragma once
// Makes a sprite blink: fades it out over speed x 50 physics steps, then shows it fully.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/app/EngineTypes.h"

namespace game {

class SpriteFlasher : public engine::Component {
public:
    static void Reflect(engine::TypeTable<SpriteFlasher>& t) { t.Field("speed", &SpriteFlasher::speed); }

    void Start() override;
    void FixedUpdate() override;
    unsigned UsedCallbacks() const override { return kFixedUpdate; }

    float speed = 1;
    engine::SpriteRenderer* rend = nullptr;
    float sub = 0;
};

// Shows the frame rate, measured over at least half a second of real time.
class FPSMonitor : public engine::Component {
public:
    static void Reflect(engine::TypeTable<FPSMonitor>&) {}

    void Start() override;
    void Update() override;
    unsigned UsedCallbacks() const override { return kUpdate; }

    engine::Text* fpsText = nullptr;
    int frameCount = 0;
    float prevTime = 0;
    float fps = 0;
};

}  // namespace game
