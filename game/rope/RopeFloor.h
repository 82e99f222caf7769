#pragma once
// The floor the rope lies on. It gives way (its object is switched off) when the stage's
// rope is cut, so the loose pieces fall out of the stage.
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

class RopeFloor : public engine::Component {
public:
    static void Reflect(engine::TypeTable<RopeFloor>&) {}
    void Start() override;
    unsigned UsedCallbacks() const override { return 0; }

private:
    engine::Subscription torn_;
};

}  // namespace game
