// GCC 12 at -O3 warns falsely inside std::string here (GCC bug 105329).
#pragma GCC diagnostic ignored "-Wrestrict"

#include "engine/content/Resources.h"
#include "engine/rope/RopeModule.h"
#include "engine/scene/World.h"

namespace engine {

void RegisterRopeTypes() {
    ComponentRegistry::Register<RopeSolver>();
    ComponentRegistry::Register<Rope>();
    ComponentRegistry::Register<RopeCursor>();
    ComponentRegistry::Register<ExtrudedRopeRenderer>();
    Resources::RegisterAssetType<RopeCollisionMaterial>();
}

}  // namespace engine
