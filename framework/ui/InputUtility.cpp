/*
 * Answers input questions from the engine's state for the current frame and keeps nothing of its
 * own, so the results hold only for the frame in which they are asked.
 */
#include "framework/ui/InputUtility.h"

#include "engine/core/Input.h"
#include "engine/ui/EventSystem.h"

namespace zk {

bool InputUtility::GetTouchDown() {
    if (!engine::Input::GetMouseButtonDown(0)) return false;
    if (engine::EventSystem::ModalScreenOpen()) return false;
    engine::EventSystem* es = engine::EventSystem::current();
    // With no event system there is no UI to test against, so the press counts as a tap.
    if (!es) return true;
    int pointer = engine::Input::touchCount() > 0 ? engine::Input::GetTouch(0).fingerId : -1;
    return !es->IsPointerOverGameObject(pointer);
}

bool InputUtility::GetBackButtonDown() { return engine::Input::GetKeyDown(engine::KeyCode::Escape); }
bool InputUtility::GetBackButtonUp() { return engine::Input::GetKeyUp(engine::KeyCode::Escape); }

void InputUtility::CreateEventSystem(int pixelDragThreshold) {
    engine::EventSystem& es = engine::EventSystem::EnsureCurrent();
    // The default of -1 leaves the existing threshold alone.
    if (pixelDragThreshold >= 0) es.pixelDragThreshold = pixelDragThreshold;
}

}  // namespace zk
