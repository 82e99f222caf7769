#pragma once
// Surface properties of a collider, loaded as an asset ("Materials/Ice" and so on).
// Two touching surfaces combine by averaging. Changing a collider's material takes effect
// at the next physics step, also for contacts that already exist.
#include "engine/content/Resources.h"

namespace engine {

class PhysicMaterial : public Asset {
public:
    // Used where a collider has no material.
    static constexpr float DefaultFriction = 0.6f;

    float friction = DefaultFriction;  // Coulomb coefficient, 0 = frictionless
    float bounciness = 0.0f;           // 0 = no bounce, 1 = elastic

    PhysicMaterial() = default;
    PhysicMaterial(float f, float b) : friction(f), bounciness(b) {}

    static void Reflect(TypeTable<PhysicMaterial>& t) {
        t.Field("friction", &PhysicMaterial::friction);
        t.Field("bounciness", &PhysicMaterial::bounciness);
    }
};

}  // namespace engine
