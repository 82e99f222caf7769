#pragma once
// Marks a collider that cuts the rope. Older content marks blades by a name containing
// "lade" instead; IsBlade accepts both.
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

class Blade : public engine::Component {
public:
    static void Reflect(engine::TypeTable<Blade>&) {}
    unsigned UsedCallbacks() const override { return 0; }
};

inline bool IsBlade(const engine::GameObject& g) {
    return g.GetComponent<Blade>() || g.name().find("lade") != std::string::npos;
}

}  // namespace game
