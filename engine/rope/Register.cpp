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
