#include "game/UiBinding.h"

#include "engine/core/Log.h"

namespace game {

bool BindClick(engine::GameObject* buttonObject, std::function<void()> onClick) {
    (void)onClick;
    if (!buttonObject) return false;
    // TEMP: the UI module lands shortly.
    return false;
}

}  // namespace game
