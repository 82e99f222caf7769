#pragma once
// The main-thread action queues: SDK callbacks that arrive on other threads queue their
// work here, and it runs on the main thread at the next frame (after Update), the next
// late-frame pass (after LateUpdate) or the next physics step (after FixedUpdate).
//
// The Add functions are static and safe from any thread; they never touch the scene. The
// queues belong to the process, and the container component only drains them, so work
// queued while no container exists (a scene load removes it) waits for the next one,
// which Instance() creates on the main thread. ApplicationStatusDetector creates it when
// work is waiting.
#include <functional>

#include "engine/scene/Routine.h"
#include "framework/core/ActionContainer.h"
#include "framework/core/SingletonComponent.h"

namespace zk {

class MainThreadActionContainer : public SingletonComponent<MainThreadActionContainer> {
public:
    static void AddActionOnUpdate(std::function<void()> action);
    static void AddActionOnLateUpdate(std::function<void()> action);
    static void AddActionOnFixedUpdate(std::function<void()> action);
    // The routine starts on the container's component when its turn comes.
    static void AddActionOnUpdate(engine::Routine routine);
    static void AddActionOnLateUpdate(engine::Routine routine);
    static void AddActionOnFixedUpdate(engine::Routine routine);
    // Any queue holds work.
    static bool HasPendingActions();

    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    // After every other component, so queued work sees this pass's updates.
    int ExecutionOrder() const override { return 1 << 20; }

protected:
    void AwakeValidly() override;

private:
    bool draining = false;  // only the registered instance drains
};

}  // namespace zk
