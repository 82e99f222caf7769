/*
 * Registers the component types the game's content can name, in layers: the engine's, the
 * framework's, then the game's own, followed by the button methods of four of those classes. Both
 * headless replay paths call it before they load the scene, since a type has to be known by the
 * time content refers to it.
 */
#include "engine/EngineTypes.h"
#include "engine/content/Template.h"
#include "engine/scene/World.h"
#include "framework/startup/FrameworkTypes.h"
#include "game/stage/CameraController.h"
#include "game/app/GameApp.h"
#include "game/stage/Lawn.h"
#include "game/rope/ManualRopeController.h"
#include "game/screens/ClearOfEnemies.h"
#include "game/screens/CoinCounter.h"
#include "game/screens/DragTutorial.h"
#include "game/screens/PauseMenu.h"
#include "game/screens/SettingsScreen.h"
#include "game/stage/PinMotion.h"
#include "game/screens/PlayFeedback.h"
#include "game/screens/PlaySounds.h"
#include "game/screens/PlayerLooks.h"
#include "game/screens/ResultDisplay.h"
#include "game/rope/Blade.h"
#include "game/rope/RopeFixing.h"
#include "game/rope/RopeFloor.h"
#include "game/rope/RopeManager.h"
#include "game/screens/SpriteFlasher.h"
#include "game/stage/StageController.h"
#include "game/stage/StageManager.h"
#include "game/stage/StageRun.h"
#include "game/stage/TargetScaler.h"

namespace game {

// A new game component that content names needs a line here. ReplayPlayer, ReplayRecorder and
// ReplaySession are not in the list because code creates them with AddComponent after the scene
// has loaded.
void RegisterGameTypes() {
    // The layers the game stands on first, each through its own one call.
    engine::RegisterEngineTypes();
    zk::RegisterFrameworkTypes();
    using engine::ComponentRegistry;
    ComponentRegistry::Register<StageManager>();
    ComponentRegistry::Register<StageRun>();
    ComponentRegistry::Register<PlayerLooks>();
    ComponentRegistry::Register<Blade>();
    ComponentRegistry::Register<RopeFloor>();
    ComponentRegistry::Register<ResultDisplay>();
    ComponentRegistry::Register<StageController>();
    ComponentRegistry::Register<RopeManager>();
    ComponentRegistry::Register<RopeFixing>();
    ComponentRegistry::Register<TargetScaler>();
    ComponentRegistry::Register<ManualRopeController>();
    ComponentRegistry::Register<CameraController>();
    ComponentRegistry::Register<PinMotion>();
    ComponentRegistry::Register<PauseMenu>();
    ComponentRegistry::Register<SettingsScreen>();
    ComponentRegistry::Register<Lawn>();
    ComponentRegistry::Register<SpriteFlasher>();
    ComponentRegistry::Register<PlayFeedback>();
    ComponentRegistry::Register<PlaySounds>();
    ComponentRegistry::Register<FPSMonitor>();
    ComponentRegistry::Register<DragTrail>();
    ComponentRegistry::Register<DragTutorial>();
    ComponentRegistry::Register<CoinCounter>();
    ComponentRegistry::Register<ClearOfEnemies>();
    // Button methods are a separate step from the types: a class that offers some needs its own
    // call here besides its Register line above.
    ResultDisplay::RegisterButtonMethods();
    PauseMenu::RegisterButtonMethods();
    SettingsScreen::RegisterButtonMethods();
    PlayerLooks::RegisterButtonMethods();
}

}  // namespace game
