#include "framework/core/ApplicationStatusDetector.h"

#include "engine/core/Application.h"
#include "engine/core/Screen.h"
#include "framework/core/MainThreadActionContainer.h"

namespace zk {

namespace {
bool IsFlatOrUnknown(engine::DeviceOrientation o) {
    using engine::DeviceOrientation;
    return o == DeviceOrientation::Unknown || o == DeviceOrientation::FaceUp || o == DeviceOrientation::FaceDown;
}
}  // namespace

bool ApplicationStatusDetector::IsOrientationRotatable() {
    using engine::Screen;
    int allowed = Screen::autorotateToPortrait() + Screen::autorotateToPortraitUpsideDown() +
                  Screen::autorotateToLandscapeLeft() + Screen::autorotateToLandscapeRight();
    return allowed > 1;
}

bool ApplicationStatusDetector::HasNetworkConnection() {
    return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

void ApplicationStatusDetector::AwakeValidly() {
    DontDestroyOnLoad();
    if (IsOrientationRotatable()) DetectOrientationChange();
}

engine::RoutineHandle ApplicationStatusDetector::DetectOrientationChange() { return StartRoutine(OrientationWatch()); }

engine::Routine ApplicationStatusDetector::OrientationWatch() {
    const double interval = 0.1;
    engine::DeviceOrientation prev = engine::Input::deviceOrientation();
    for (;;) {
        engine::DeviceOrientation current = engine::Input::deviceOrientation();
        if (IsFlatOrUnknown(prev)) {
            // A watch that starts with the device lying flat adopts the first upright
            // reading silently, so later turns are still reported.
            prev = current;
        } else if (!IsFlatOrUnknown(current) && current != prev) {
            OnChangeOrientation.Raise(current);
            prev = current;
        }
        co_await engine::WaitSeconds{interval};
    }
}

void ApplicationStatusDetector::OnApplicationPause(bool paused) {
    if (paused) {
        if (isSuspended) return;
        isSuspended = true;
        suspendedDateTime = engine::Clock::Now();
        OnSuspend.Raise();
    } else {
        if (!isSuspended) return;
        isSuspended = false;
        OnResume.Raise(engine::Duration(engine::Clock::Now() - suspendedDateTime));
    }
}

void ApplicationStatusDetector::OnApplicationQuit() { OnQuit.Raise(); }

void ApplicationStatusDetector::Update() {
    // Work queued from another thread while no action container existed (a scene load
    // removes it) would otherwise wait until some service asked for one.
    if (MainThreadActionContainer::HasPendingActions() && !MainThreadActionContainer::IsInstantiated())
        MainThreadActionContainer::Instance();
}

}  // namespace zk
