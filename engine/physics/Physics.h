#pragma once
// The physics module: rigid bodies, colliders, materials and the physics world.
#include "engine/physics/Collider.h"
#include "engine/physics/ColliderGeometry.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

// Registers Rigidbody, BoxCollider, SphereCollider, CapsuleCollider and the PhysicMaterial
// asset type so content can name them. Safe to call more than once.
void RegisterPhysicsTypes();

}  // namespace engine
