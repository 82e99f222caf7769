#pragma once
// The primary pointer as the rope's drag sees it: the live pointer, or a replay's sample
// for the current physics step while one plays. A live press that begins on the UI, or is
// down while a modal screen (a dialog, an ad) is open, is not held for the rope until it is
// released.
#include <optional>

#include "engine/core/Math.h"

namespace game {

struct PointerSample {
    engine::Vec2 position;  // pixels, origin bottom-left
    bool held = false;
    bool operator==(const PointerSample&) const = default;
};

class PointerFeed {
public:
    static PointerSample Current();
    // While set, Current() returns this instead of the live pointer.
    static void SetOverride(std::optional<PointerSample> sample);
    static bool HasOverride();
};

}  // namespace game
