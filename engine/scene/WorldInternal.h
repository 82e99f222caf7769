#pragma once
// The world's hooks for the engine's own modules: objects and components report their
// lifecycle here, content building brackets its construction, components start routines.
// Component authors do not include this header: they use GameObject, Component, Destroy
// and StartRoutine, which call these. It changes with the engine.
#include <memory>

#include "engine/scene/World.h"

namespace engine {

class WorldInternal {
public:
    // A new object joins the world (as a root) and the world owns it.
    static void Register(GameObject* go, std::unique_ptr<GameObject> owned) { W().Register(go, std::move(owned)); }
    static long long NextSerial() { return W().NextSerial(); }
    // Wakes and enables the new component as its object's activation allows.
    static void OnComponentAdded(Component* c) { W().OnComponentAdded(c); }
    // At the end of the frame.
    static void ScheduleDestroy(GameObject* go) { W().ScheduleDestroy(go); }
    static void ScheduleDestroy(Component* c) { W().ScheduleDestroy(c); }
    static void DestroyNow(GameObject* go) { W().DestroyNow(go); }
    static void DestroyNow(Component* c) { W().DestroyNow(c); }
    // After SetActive or reparenting: awake, enable or disable as due.
    static void ActivationChanged(GameObject& go) { W().ActivationChanged(go); }
    static void EnabledChanged(Component& c) { W().EnabledChanged(c); }
    // Parenting changed: the root list follows.
    static void RootsChanged() { W().RootsChanged(); }
    // Anything that changes which components a lookup finds.
    static void StructureChanged() { W().StructureChanged(); }
    // Content building: components added in between wake only when the tree is activated.
    static void BeginConstruction() { ++W().constructing_; }
    static void EndConstruction() { --W().constructing_; }
    static RoutineHandle StartRoutine(Component& host, Routine r) { return W().routines_.Start(host, std::move(r)); }
    static void StopRoutines(Component& host) { W().routines_.Stop(host); }

private:
    static World& W() { return World::Current(); }
};

}  // namespace engine
