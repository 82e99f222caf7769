#include "framework/core/ActionContainer.h"

#include <memory>

#include "engine/core/Log.h"

namespace zk {

void ActionContainer::Add(Action action) {
    if (!action) return;
    std::lock_guard<std::mutex> lock(actionsLock);
    actions.push_back(std::move(action));
    hasActions.store(true, std::memory_order_release);
}

void ActionContainer::Add(engine::Routine routine) {
    if (!routine) return;
    // std::function needs a copyable target; the routine itself moves once, when started.
    auto held = std::make_shared<engine::Routine>(std::move(routine));
    Add([this, held] {
        engine::Component* host = behaviour.Get();
        if (!host) {
            engine::Log::Error("Queued routine dropped: its action container has no live component");
            return;
        }
        host->StartRoutine(std::move(*held));
    });
}

void ActionContainer::Invoke() {
    // A flag set just after this test is seen at the next pass.
    if (!hasActions.load(std::memory_order_acquire)) return;
    copied.clear();
    {
        std::lock_guard<std::mutex> lock(actionsLock);
        copied.swap(actions);
        hasActions.store(false, std::memory_order_relaxed);
    }
    try {
        for (auto& action : copied) action();
    } catch (...) {
        copied.clear();  // the rest of the batch goes; release what it holds now
        throw;
    }
    copied.clear();
}

void ActionContainer::Clear() {
    {
        std::lock_guard<std::mutex> lock(actionsLock);
        actions.clear();
        hasActions.store(false, std::memory_order_relaxed);
    }
    copied.clear();
}

}  // namespace zk
