/*
 * Gives the engine's registries every game type listed below, so one call to RegisterGameTypes
 * covers engine, framework and game. The lower layers register first, then the game's components
 * one by one by type, and last the methods that authored buttons call by name. Nothing is kept
 * here; the registries hold the result.
 */
#include "engine/EngineTypes.h"
#include "engine/content/Template.h"
#include "engine/scene/World.h"
#include "framework/core/FrameworkTypes.h"
#include "game/CameraController.h"
#include "game/GameApp.h"
#include "game/Lawn.h"
#include "game/ManualRopeController.h"
#include "game/PauseMenu.h"
#include "game/PinMotion.h"
#include "game/PlayFeedback.h"
#include "game/PlayerLooks.h"
#include "game/ResultDisplay.h"
#include "game/Blade.h"
#include "game/RopeFixing.h"
#include "game/RopeFloor.h"
#include "game/RopeManager.h"
#include "game/SpriteFlasher.h"
#include "game/StageController.h"
#include "game/StageManager.h"
#include "game/StageRun.h"
#include "game/TargetScaler.h"

namespace game {

void RegisterGameTypes() {
    // The layers the game stands on first, each through its own one call.
    engine::RegisterEngineTypes();
    // Stays ahead of the game's own types, which build on what the framework registers.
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
    ComponentRegistry::Register<Lawn>();
    ComponentRegistry::Register<SpriteFlasher>();
    ComponentRegistry::Register<PlayFeedback>();
    ComponentRegistry::Register<FPSMonitor>();
    // These three components are called from authored "onClick" lists by text, such as "Resume" or
    // "ShowSkins". The names registered inside must match the authored ones exactly; renaming one
    // in code alone leaves its button without a method to call.
    ResultDisplay::RegisterButtonMethods();
    PauseMenu::RegisterButtonMethods();
    PlayerLooks::RegisterButtonMethods();
}

}  // namespace game
