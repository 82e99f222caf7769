/*
 * Keeps the fed input apart from the per-frame snapshot that the game reads. The setters change
 * the raw half and note edges; BeginFrame copies it over and hands out the edges, so most queries
 * give the same answer for a whole frame. Orientation and mouse presence skip the snapshot and
 * change at once. BeginFrame must run once per frame, since a second call would already clear that
 * frame's presses and releases.
 */
#include "engine/core/Input.h"

#include <array>
#include <map>

namespace engine {

namespace {
constexpr int kButtons = 3;
// Sizes the key arrays, so Count has to stay the last enumerator.
constexpr int kKeys = static_cast<int>(KeyCode::Count);
struct State {
    // Fed (raw) state, as the host sees it now.
    Vec2 rawMouse;
    std::array<bool, kButtons> rawButtons{};
    std::array<bool, kKeys> rawKeys{};
    std::vector<Touch> rawTouches;
    bool mouseSeen = false;
    // Per-frame snapshot.
    Vec2 mouse;
    std::array<bool, kButtons> buttons{}, prevButtons{};
    std::array<bool, kKeys> keys{}, prevKeys{};
    // Presses and releases that began and ended between two frames still count once.
    std::array<bool, kButtons> pressedSince{}, releasedSince{};
    std::array<bool, kKeys> keyPressedSince{}, keyReleasedSince{};
    std::array<bool, kButtons> down{}, up{};
    std::array<bool, kKeys> keyDown{}, keyUp{};
    std::vector<Touch> touches;
    // Position of each finger still down at the last BeginFrame, by finger id. A finger not in
    // here counts as new.
    std::map<int, Vec2> lastTouch;
    DeviceOrientation orientation = DeviceOrientation::Portrait;
};
State& S() {
    static State s;
    return s;
}
}  // namespace

Vec3 Input::mousePosition() { return {S().mouse.x, S().mouse.y, 0}; }
bool Input::GetMouseButton(int b) { return b >= 0 && b < kButtons && S().buttons[b]; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < kButtons && S().down[b]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < kButtons && S().up[b]; }
int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int i) {
    // The default touch looks like finger 0 in phase Began, so callers need to check touchCount
    // first.
    if (i < 0 || i >= touchCount()) return {};
    return S().touches[static_cast<size_t>(i)];
}
bool Input::GetKey(KeyCode k) { return S().keys[static_cast<size_t>(k)]; }
bool Input::GetKeyDown(KeyCode k) { return S().keyDown[static_cast<size_t>(k)]; }
bool Input::GetKeyUp(KeyCode k) { return S().keyUp[static_cast<size_t>(k)]; }
// Mouse buttons count as keys here, touches do not. It reads held state, so a tap that ended
// before the frame began is not seen.
bool Input::anyKey() {
    for (bool k : S().keys)
        if (k) return true;
    for (bool b : S().buttons)
        if (b) return true;
    return false;
}
DeviceOrientation Input::deviceOrientation() { return S().orientation; }
bool Input::mousePresent() { return S().mouseSeen; }

void Input::SetMousePosition(Vec2 p) {
    S().rawMouse = p;
    S().mouseSeen = true;
}
void Input::SetMouseButton(int b, bool down) {
    if (b < 0 || b >= kButtons) return;
    auto& s = S();
    // Only a change of state counts, so repeated down calls for a held button give one press.
    if (down && !s.rawButtons[b]) s.pressedSince[b] = true;
    if (!down && s.rawButtons[b]) s.releasedSince[b] = true;
    s.rawButtons[b] = down;
}
void Input::SetKey(KeyCode k, bool down) {
    auto i = static_cast<size_t>(k);
    // A negative value becomes huge as size_t, so this one test covers both ends.
    if (i >= kKeys) return;
    auto& s = S();
    if (down && !s.rawKeys[i]) s.keyPressedSince[i] = true;
    if (!down && s.rawKeys[i]) s.keyReleasedSince[i] = true;
    s.rawKeys[i] = down;
}
// Replaces the whole list. A finger simply left out disappears without an Ended phase; to report
// one, the host has to pass it as Ended or Canceled.
void Input::SetTouches(const std::vector<Touch>& t) { S().rawTouches = t; }
void Input::SetDeviceOrientation(DeviceOrientation o) { S().orientation = o; }

void Input::BeginFrame() {
    auto& s = S();
    s.mouse = s.rawMouse;
    for (int b = 0; b < kButtons; ++b) {
        s.prevButtons[b] = s.buttons[b];
        s.buttons[b] = s.rawButtons[b];
        // Edges come from the noted changes, not from comparing snapshots: a click that starts and
        // ends between frames gives down and up together while the button reads as not held.
        s.down[b] = s.pressedSince[b];
        s.up[b] = s.releasedSince[b];
        // A press and release between two frames: report held for this frame only.
        if (s.down[b] && s.up[b] && !s.buttons[b]) s.buttons[b] = false;
        s.pressedSince[b] = s.releasedSince[b] = false;
    }
    for (size_t k = 0; k < kKeys; ++k) {
        s.prevKeys[k] = s.keys[k];
        s.keys[k] = s.rawKeys[k];
        s.keyDown[k] = s.keyPressedSince[k];
        s.keyUp[k] = s.keyReleasedSince[k];
        s.keyPressedSince[k] = s.keyReleasedSince[k] = false;
    }
    // Touch phases from consecutive snapshots.
    std::map<int, Vec2> now;
    s.touches.clear();
    for (const Touch& t : s.rawTouches) {
        Touch o = t;
        auto it = s.lastTouch.find(t.fingerId);
        // An ending finger is not added to now, so the same id counts as Began when it returns.
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            o.phase = t.phase;
        } else if (it == s.lastTouch.end()) {
            o.phase = TouchPhase::Began;
            now[t.fingerId] = t.position;
        } else {
            // Finger 1 fed at (10, 20), again at (10, 20), then at (12, 20) gives Began,
            // Stationary, Moved.
            o.phase = (it->second == t.position) ? TouchPhase::Stationary : TouchPhase::Moved;
            now[t.fingerId] = t.position;
        }
        s.touches.push_back(o);
    }
    // Ended touches are reported for one frame; the others stay until the next SetTouches, so a
    // host need not feed unchanged fingers again.
    std::erase_if(s.rawTouches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    s.lastTouch = std::move(now);
}

// Also forgets held raw state, so a key still down must be fed again and then counts as a new
// press.
void Input::Reset() { S() = State{}; }

}  // namespace engine
