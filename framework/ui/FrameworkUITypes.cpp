/*
 * Passes each of the six UI component classes to the engine's component registry as a template
 * argument, which is why their headers are all included here; another component needs both its
 * include and its own Register line.
 */
#include "framework/ui/FrameworkUITypes.h"

#include "engine/scene/World.h"
#include "framework/ui/Gauge.h"
#include "framework/ui/LongPressButton.h"
#include "framework/ui/Panel.h"
#include "framework/ui/ResizedGridLayoutGroup.h"
#include "framework/ui/SafeAreaBounds.h"
#include "framework/ui/ScreenFormatLayout.h"

namespace zk {

void RegisterFrameworkUITypes() {
    engine::ComponentRegistry::Register<SafeAreaBounds>();
    engine::ComponentRegistry::Register<Gauge>();
    engine::ComponentRegistry::Register<LongPressButton>();
    engine::ComponentRegistry::Register<ResizedGridLayoutGroup>();
    engine::ComponentRegistry::Register<Panel>();
    engine::ComponentRegistry::Register<ScreenFormatLayout>();
}

}  // namespace zk
