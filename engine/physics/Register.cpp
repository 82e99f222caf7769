#include "engine/content/Resources.h"
#include "engine/physics/Physics.h"
#include "engine/scene/World.h"

namespace engine {

void RegisterPhysicsTypes() {
    ComponentRegistry::Register<Rigidbody>();
    ComponentRegistry::Register<BoxCollider>();
    ComponentRegistry::Register<SphereCollider>();
    ComponentRegistry::Register<CapsuleCollider>();
    Resources::RegisterAssetType<PhysicMaterial>();
}

}  // namespace engine
