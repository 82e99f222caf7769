#pragma once
// Moves the rope's free end ("End") with the player's pointer: screen x to world x and
// screen y to world z, a full-width swipe moving it 5.4 units whatever the resolution.
// It also hands the end to the stage's pins where their triggers cannot see it: a step of
// the drag that jumped across a pin, and an end let go of within a pin's reach.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

class RopeFixing;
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

    // The player let go of the end (and has not pressed again since); false before the
    // first drag and while a pin holds the end.
    bool letGo() const { return letGo_; }

    engine::WeakRef<StageRun> run;  // none: the end is always free to drag
    engine::Vec3 prevMousePos;
    bool isTouching = false;
    float screenSizeRate = 1;

private:
    // The pin the end passed over on its way from `from` to where it is now, left to the
    // pin's trigger when the end stands on it.
    void OfferPath(engine::Vec3 from);
    // The nearest pin within reach of where the end was let go of.
    void OfferRelease();

    std::vector<engine::WeakRef<RopeFixing>> pins_;
    bool letGo_ = false;
};

}  // namespace game
