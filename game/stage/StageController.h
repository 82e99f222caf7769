#pragma once
// A marker stage content may carry; it has no behaviour.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

class StageController : public engine::Component {
public:
    static void Reflect(engine::TypeTable<StageController>&) {}
    unsigned UsedCallbacks() const override { return 0; }
};

}  // namespace game
