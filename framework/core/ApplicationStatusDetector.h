#pragma once
// Reports suspend, resume (with the time away), quit and device-orientation changes, and
// hosts the routines of services that are not scene components. Survives scene loads.
#include "engine/core/Clock.h"
#include "engine/core/Event.h"
#include "engine/core/Input.h"
#include "engine/scene/Routine.h"
#include "framework/core/SingletonComponent.h"

namespace zk {

class ApplicationStatusDetector : public SingletonComponent<ApplicationStatusDetector> {
public:
    using ResumeEvent = engine::Event<engine::Duration>;                   // time away
    using ChangeOrientaionEvent = engine::Event<engine::DeviceOrientation>;

    engine::Event<> OnSuspend;
    ResumeEvent OnResume;
    engine::Event<> OnQuit;
    ChangeOrientaionEvent OnChangeOrientation;

    // Auto-rotation is allowed to more than one of the four screen orientations.
    static bool IsOrientationRotatable();
    // True unless the platform reports the internet as not reachable.
    static bool HasNetworkConnection();

    // Starts the orientation watch on this component: every 0.1 s of game time, a change
    // between upright orientations is raised. Flat or unknown readings are skipped.
    engine::RoutineHandle DetectOrientationChange();

    // Repeated pause or resume reports without the other in between are ignored.
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void Update() override;
    unsigned UsedCallbacks() const override { return kUpdate; }

protected:
    void AwakeValidly() override;

private:
    engine::Routine OrientationWatch();

    engine::SystemTime suspendedDateTime{};
    bool isSuspended = false;
};

}  // namespace zk
