#pragma once
// The engine layer's one registration call: every engine module's component and asset
// types (templates are content's own and need none). Header-only, so it adds no library:
// a caller links the modules, as the game and the app do.
#include "engine/physics/Physics.h"
#include "engine/render/RenderTypes.h"
#include "engine/rope/RopeModule.h"
#include "engine/ui/UITypes.h"

namespace engine {

inline void RegisterEngineTypes() {
    RegisterPhysicsTypes();
    RegisterRopeTypes();
    RegisterRenderTypes();
    RegisterUITypes();
}

}  // namespace engine
