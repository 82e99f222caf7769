/*
 * Holds one process-wide screen state behind static accessors: the setters write it, the getters
 * read it and Reset puts the defaults back.
 */
#include "engine/core/Screen.h"

#include <optional>

namespace engine {

namespace {
struct State {
    int width = 540, height = 960;
    float dpi = 160;
    // Empty until SetSafeArea; until then safeArea answers from the current size, 0, 0, 540, 960
    // by default.
    std::optional<Rect> safe;
    ScreenOrientation orientation = ScreenOrientation::Portrait;
    bool rotPortrait = true, rotUpside = false, rotLeft = false, rotRight = false;
};
State& S() {
    static State s;
    return s;
}
}  // namespace

int Screen::width() { return S().width; }
int Screen::height() { return S().height; }
float Screen::dpi() { return S().dpi; }
Rect Screen::safeArea() {
    return S().safe ? *S().safe : Rect{0, 0, static_cast<float>(S().width), static_cast<float>(S().height)};
}
ScreenOrientation Screen::orientation() { return S().orientation; }
bool Screen::autorotateToPortrait() { return S().rotPortrait; }
bool Screen::autorotateToPortraitUpsideDown() { return S().rotUpside; }
bool Screen::autorotateToLandscapeLeft() { return S().rotLeft; }
bool Screen::autorotateToLandscapeRight() { return S().rotRight; }
void Screen::SetSize(int w, int h) {
    // Zero and negative sizes become 1, so SetSize(0, -5) gives 1 by 1 and neither side can be a
    // zero divisor.
    S().width = w > 0 ? w : 1;
    S().height = h > 0 ? h : 1;
    // An area measured for the old size may not fit the new one, so SetSafeArea has to come after
    // SetSize.
    S().safe.reset();
}
void Screen::SetDpi(float d) { S().dpi = d; }
void Screen::SetSafeArea(Rect r) { S().safe = r; }
void Screen::SetOrientation(ScreenOrientation o) { S().orientation = o; }
void Screen::SetAutorotate(bool p, bool u, bool l, bool r) {
    S().rotPortrait = p;
    S().rotUpside = u;
    S().rotLeft = l;
    S().rotRight = r;
}
void Screen::Reset() { S() = State{}; }

}  // namespace engine
