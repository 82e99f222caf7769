#pragma once
// Hooks a UI button's click to a game action.
#include <functional>

#include "engine/scene/GameObject.h"

namespace game {

// Adds onClick to the Button on the object; false (logged) when there is none.
bool BindClick(engine::GameObject* buttonObject, std::function<void()> onClick);

}  // namespace game
