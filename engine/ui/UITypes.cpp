/*
 * Makes the UI usable by the rest of the engine in one call: component types go into the component
 * registry, a few methods that listeners can call by name go into the method registry, and the
 * UI's drawing is hooked into the renderer.
 */
#include "engine/ui/UITypes.h"

#include "engine/render/Animator.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"

namespace engine {

// Register gets no arguments, so whatever the registry learns about a component has to come from
// the type itself.
void RegisterUITypes() {
    ComponentRegistry::Register<RectTransform>();
    ComponentRegistry::Register<Canvas>();
    ComponentRegistry::Register<CanvasScaler>();
    ComponentRegistry::Register<CanvasGroup>();
    ComponentRegistry::Register<RectMask2D>();
    ComponentRegistry::Register<Image>();
    ComponentRegistry::Register<RawImage>();
    ComponentRegistry::Register<Text>();
    ComponentRegistry::Register<Button>();
    ComponentRegistry::Register<ScrollRect>();
    ComponentRegistry::Register<GridLayoutGroup>();
    ComponentRegistry::Register<ContentSizeFitter>();
    ComponentRegistry::Register<EventSystem>();
    ComponentRegistry::Register<StandaloneInputModule>();
    ComponentRegistry::Register<ModalScreen>();
    // Authored listeners can start effects and animations.
    MethodRegistry::Register<ParticleSystem>("Play", [](ParticleSystem& p) { p.Play(); });
    MethodRegistry::Register<ParticleSystem>("Stop", [](ParticleSystem& p) { p.Stop(); });
    // The listener's string is handed to Play unchanged; the ParticleSystem "Play" above takes
    // none, and the component type tells the two apart.
    MethodRegistry::RegisterWithArgument<Animator>("Play", [](Animator& a, const std::string& s) { a.Play(s); });
    MethodRegistry::Register<Button>("Press", [](Button& b) { b.Press(); });
    UISystem::InstallOverlay();
}

}  // namespace engine
