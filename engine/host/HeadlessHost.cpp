/*
 * Drives the world's frame loop without a window by stepping a clock of its own and writing
 * pointer state straight into Input. The constructor sets up the screen and points Time's
 * realClock at a plain function that reaches the host through a file-level pointer, so the host
 * built last supplies the time. LoadScene comes before the frames; the other run methods and Click
 * are built on RunFrame.
 */
#include "engine/host/HeadlessHost.h"

#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/scene/World.h"

namespace engine {

namespace {
HeadlessHost* activeHost = nullptr;
double VirtualClock() { return activeHost ? activeHost->clock() : Time::unscaledTime(); }
}  // namespace

HeadlessHost::HeadlessHost() : HeadlessHost(Options{}) {}

HeadlessHost::HeadlessHost(const Options& o) : options_(o) {
    Screen::SetSize(o.width, o.height);
    Screen::SetDpi(o.dpi);
    if (!o.dataDir.empty()) Application::SetPersistentDataPath(o.dataDir);
    activeHost = this;
    clock_ = Time::unscaledTime();
    Time::Mutable().realClock = &VirtualClock;
}

HeadlessHost::~HeadlessHost() {
    // A host built later may have taken over the clock; it then stays installed.
    if (activeHost == this) {
        activeHost = nullptr;
        Time::Mutable().realClock = nullptr;
    }
}

bool HeadlessHost::LoadScene(const std::string& path) {
    Application::RunBeforeSceneLoadHooks();
    return World::Current().LoadScene(path);
}

void HeadlessHost::RunFrame() {
    clock_ += options_.frameDelta;
    World::Current().RunFrame(options_.frameDelta);
}

void HeadlessHost::RunFrames(int n) {
    for (int i = 0; i < n; ++i) RunFrame();
}

void HeadlessHost::RunSeconds(double seconds) {
    // The slack absorbs rounding in the summed deltas: from 0, ten steps of 0.1 end just below
    // 1.0, and an eleventh frame would run.
    double end = clock_ + seconds - 1e-9;
    while (clock_ < end) RunFrame();
}

bool HeadlessHost::RunUntil(const std::function<bool()>& pred, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (pred()) return true;
        RunFrame();
    }
    // The last frame may have made it true, so pred can run maxFrames + 1 times.
    return pred();
}

void HeadlessHost::PointerMove(Vec2 p) { Input::SetMousePosition(p); }
void HeadlessHost::PointerDown(Vec2 p) {
    Input::SetMousePosition(p);
    Input::SetMouseButton(0, true);
}
void HeadlessHost::PointerUp(Vec2 p) {
    Input::SetMousePosition(p);
    Input::SetMouseButton(0, false);
}
void HeadlessHost::Click(Vec2 p) {
    PointerDown(p);
    RunFrame();
    PointerUp(p);
    RunFrame();
}
void HeadlessHost::Pause(bool paused) { World::Current().ReportPause(paused); }
void HeadlessHost::Quit() { World::Current().ReportQuit(); }

}  // namespace engine
