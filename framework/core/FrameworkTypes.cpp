/*
 * Registers the framework's two core component types with the engine's component registry, then
 * calls the UI counterpart for the rest.
 */
#include "framework/core/FrameworkTypes.h"

#include "engine/scene/World.h"
#include "framework/core/ApplicationStatusDetector.h"
#include "framework/core/MainThreadActionContainer.h"
#include "framework/ui/FrameworkUITypes.h"

namespace zk {

void RegisterFrameworkTypes() {
    engine::ComponentRegistry::Register<MainThreadActionContainer>();
    engine::ComponentRegistry::Register<ApplicationStatusDetector>();
    RegisterFrameworkUITypes();
}

}  // namespace zk
