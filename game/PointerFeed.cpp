/*
 * Gives the pointer's position and pressed state, from a stored override sample if there is one
 * and from the mouse otherwise; an override stays in force until SetOverride is given an empty
 * optional.
 */
#include "game/PointerFeed.h"

#include "engine/core/Input.h"
#include "engine/core/ProcessInstance.h"

namespace game {

namespace {
std::optional<PointerSample>& Override() {
    return engine::ProcessInstance<std::optional<PointerSample>, PointerFeed>::Get();
}
}  // namespace

PointerSample PointerFeed::Current() {
    if (Override()) return *Override();
    engine::Vec3 p = engine::Input::mousePosition();
    return {{p.x, p.y}, engine::Input::GetMouseButton(0)};
}

void PointerFeed::SetOverride(std::optional<PointerSample> sample) {
    Override() = sample;
}
bool PointerFeed::HasOverride() { return Override().has_value(); }

}  // namespace game
