#include "game/rope/PointerFeed.h"

#include "engine/core/Input.h"
#include "engine/core/ProcessInstance.h"
#include "engine/ui/EventSystem.h"

namespace game {

namespace {
std::optional<PointerSample>& Override() {
    return engine::ProcessInstance<std::optional<PointerSample>, PointerFeed>::Get();
}
// The live press: whether it began on the UI. Its own owner, so a process reset clears it
// and the override alike (one owner keeps one instance).
struct LivePress {
    bool held = false;
    bool onUi = false;
};
}  // namespace

PointerSample PointerFeed::Current() {
    if (Override()) return *Override();
    engine::Vec3 p = engine::Input::mousePosition();
    bool held = engine::Input::GetMouseButton(0);
    // A press that begins on the UI (a button, the skin screen) is the UI's: the rope does
    // not follow it until it is released.
    auto& press = engine::ProcessInstance<LivePress>::Get();
    // A dialog or an ad over the game takes the pointer, also a press already held: the rope
    // lets go and takes the finger again only after it is lifted.
    if (engine::EventSystem::ModalScreenOpen()) {
        press.held = held;
        press.onUi = held;
        return {{p.x, p.y}, false};
    }
    if (held && !press.held) {
        engine::EventSystem* es = engine::EventSystem::current();
        press.onUi = es && es->IsPointerOverGameObject();
    }
    press.held = held;
    return {{p.x, p.y}, held && !press.onUi};
}

void PointerFeed::SetOverride(std::optional<PointerSample> sample) {
    Override() = sample;
}
bool PointerFeed::HasOverride() { return Override().has_value(); }

}  // namespace game
