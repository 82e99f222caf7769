#pragma once
// How the rope's particles slide on colliders, loaded as an asset. The rope's friction and
// the collider's PhysicMaterial friction are averaged per contact.
#include "engine/content/Resources.h"

namespace engine {

class RopeCollisionMaterial : public Asset {
public:
    float friction = 0.3f;  // 0 = the rope slides freely

    RopeCollisionMaterial() = default;
    explicit RopeCollisionMaterial(float f) : friction(f) {}

    static void Reflect(TypeTable<RopeCollisionMaterial>& t) {
        t.Field("friction", &RopeCollisionMaterial::friction);
    }
};

}  // namespace engine
