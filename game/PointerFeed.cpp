#include "game/PointerFeed.h"

#include "engine/core/Input.h"
#include "engine/core/Reset.h"

namespace game {

namespace {
std::optional<PointerSample>& Override() {
    static std::optional<PointerSample> o;
    return o;
}
}  // namespace

PointerSample PointerFeed::Current() {
    if (Override()) return *Override();
    engine::Vec3 p = engine::Input::mousePosition();
    return {{p.x, p.y}, engine::Input::GetMouseButton(0)};
}

void PointerFeed::SetOverride(std::optional<PointerSample> sample) {
    // Registered on every change: a process reset forgets its registrations.
    if (sample) engine::ResetRegistry::Add("game.PointerFeed", [] { Override().reset(); });
    Override() = sample;
}
bool PointerFeed::HasOverride() { return Override().has_value(); }

}  // namespace game
