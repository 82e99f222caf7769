#include "framework/core/MainThreadActionContainer.h"

#include "engine/core/ProcessInstance.h"

namespace zk {

namespace {

struct Queues {
    ActionContainer actionContainerOnUpdate;
    ActionContainer actionContainerOnLateUpdate;
    ActionContainer actionContainerOnFixedUpdate;
};

using QueuesSlot = engine::ProcessInstance<Queues, MainThreadActionContainer>;
// The queues belong to the process, not to a container: any thread may add to them. Adding
// holds a lease, so a reset on the main thread waits for an add in progress elsewhere.
Queues& Shared() { return QueuesSlot::Get(); }

}  // namespace

void MainThreadActionContainer::AddActionOnUpdate(std::function<void()> action) {
    QueuesSlot::Use()->actionContainerOnUpdate.Add(std::move(action));
}
void MainThreadActionContainer::AddActionOnLateUpdate(std::function<void()> action) {
    QueuesSlot::Use()->actionContainerOnLateUpdate.Add(std::move(action));
}
void MainThreadActionContainer::AddActionOnFixedUpdate(std::function<void()> action) {
    QueuesSlot::Use()->actionContainerOnFixedUpdate.Add(std::move(action));
}
void MainThreadActionContainer::AddActionOnUpdate(engine::Routine routine) {
    QueuesSlot::Use()->actionContainerOnUpdate.Add(std::move(routine));
}
void MainThreadActionContainer::AddActionOnLateUpdate(engine::Routine routine) {
    QueuesSlot::Use()->actionContainerOnLateUpdate.Add(std::move(routine));
}
void MainThreadActionContainer::AddActionOnFixedUpdate(engine::Routine routine) {
    QueuesSlot::Use()->actionContainerOnFixedUpdate.Add(std::move(routine));
}

bool MainThreadActionContainer::HasPendingActions() {
    auto q = QueuesSlot::Use();
    return q->actionContainerOnUpdate.HasActions() || q->actionContainerOnLateUpdate.HasActions() ||
           q->actionContainerOnFixedUpdate.HasActions();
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
