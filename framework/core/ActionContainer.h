#pragma once
// One queue of actions run later on the main thread: the framework's only cross-thread
// structure. Any thread may Add; only the main thread may Invoke.
//
// Invoke runs the actions pending when it starts, in the order they were added. Actions
// added meanwhile (by other threads, or by the batch's own actions) run at the next pass,
// so an action may queue more without deadlock. An action that throws ends its batch: the
// exception leaves Invoke (the engine logs it) and the rest of that batch is dropped.
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace zk {

class ActionContainer {
public:
    using Action = std::function<void()>;

    // behaviour: the component on which queued routines are started.
    explicit ActionContainer(engine::Component* behaviour = nullptr) : behaviour(behaviour) {}
    ActionContainer(const ActionContainer&) = delete;
    ActionContainer& operator=(const ActionContainer&) = delete;

    // Any thread. An empty action is ignored.
    void Add(Action action);
    // Any thread. Queues an action that starts the routine on the behaviour; an empty
    // routine is ignored.
    void Add(engine::Routine routine);

    // Main thread.
    void Invoke();
    void SetBehaviour(engine::Component* c) { behaviour = c; }
    engine::Component* Behaviour() const { return behaviour.Get(); }
    // Drops every pending action (process reset).
    void Clear();
    bool HasActions() const { return hasActions.load(std::memory_order_acquire); }

private:
    engine::WeakRef<engine::Component> behaviour;  // main thread only
    std::atomic<bool> hasActions{false};
    std::mutex actionsLock;                        // guards actions
    std::vector<Action> actions;
    std::vector<Action> copied;                    // main thread only: the batch being run
};

}  // namespace zk
