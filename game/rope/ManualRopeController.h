#pragma once
// Moves the rope's free end ("End") with the player's pointer: screen x to world x and
// screen y to world z, a full-width swipe moving it 5.4 units whatever the resolution.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

class StageRun;

class ManualRopeController : public engine::Component {
public:
    static constexpr float ReferenceWidth = 1080.0f;
    static constexpr float DragScale = 0.005f;
    static constexpr float ForwardGain = 1.3f;

    static void Reflect(engine::TypeTable<ManualRopeController>&) {}

    void Start() override;
    void FixedUpdate() override;
    unsigned UsedCallbacks() const override { return kFixedUpdate; }

    engine::WeakRef<StageRun> run;  // none: the end is always free to drag
    engine::Vec3 prevMousePos;
    bool isTouching = false;
    float screenSizeRate = 1;
};

}  // namespace game
