#include "framework/core/MainThreadActionContainer.h"

#include "engine/core/ProcessInstance.h"

namespace zk {

namespace {

struct Queues {
    ActionContainer actionContainerOnUpdate;
    ActionContainer actionContainerOnLateUpdate;
    ActionContainer actionContainerOnFixedUpdate;
};

// The queues belong to the process, not to a container: any thread may add to them.
Queues& Shared() { return engine::ProcessInstance<Queues, MainThreadActionContainer>::Get(); }

}  // namespace

void MainThreadActionContainer::AddActionOnUpdate(std::function<void()> action) {
    Shared().actionContainerOnUpdate.Add(std::move(action));
}
void MainThreadActionContainer::AddActionOnLateUpdate(std::function<void()> action) {
    Shared().actionContainerOnLateUpdate.Add(std::move(action));
}
void MainThreadActionContainer::AddActionOnFixedUpdate(std::function<void()> action) {
    Shared().actionContainerOnFixedUpdate.Add(std::move(action));
}
void MainThreadActionContainer::AddActionOnUpdate(engine::Routine routine) {
    Shared().actionContainerOnUpdate.Add(std::move(routine));
}
void MainThreadActionContainer::AddActionOnLateUpdate(engine::Routine routine) {
    Shared().actionContainerOnLateUpdate.Add(std::move(routine));
}
void MainThreadActionContainer::AddActionOnFixedUpdate(engine::Routine routine) {
    Shared().actionContainerOnFixedUpdate.Add(std::move(routine));
}

bool MainThreadActionContainer::HasPendingActions() {
    Queues& q = Shared();
    return q.actionContainerOnUpdate.HasActions() || q.actionContainerOnLateUpdate.HasActions() ||
           q.actionContainerOnFixedUpdate.HasActions();
}

void MainThreadActionContainer::AwakeValidly() {
    // Deliberately not kept across scene loads: the next Instance() after a load makes a
    // new one. The queues hold a weak reference, so a destroyed container starts nothing.
    Queues& q = Shared();
    q.actionContainerOnUpdate.SetBehaviour(this);
    q.actionContainerOnLateUpdate.SetBehaviour(this);
    q.actionContainerOnFixedUpdate.SetBehaviour(this);
    draining = true;
}

void MainThreadActionContainer::Update() {
    if (draining) Shared().actionContainerOnUpdate.Invoke();
}
void MainThreadActionContainer::LateUpdate() {
    if (draining) Shared().actionContainerOnLateUpdate.Invoke();
}
void MainThreadActionContainer::FixedUpdate() {
    if (draining) Shared().actionContainerOnFixedUpdate.Invoke();
}

}  // namespace zk
