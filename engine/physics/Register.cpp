// GCC 12 at -O3 warns falsely inside std::string here (GCC bug 105329).
#pragma GCC diagnostic ignored "-Wrestrict"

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
