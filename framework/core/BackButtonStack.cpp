/*
 * Keeps the open owners in a vector whose last entry is the topmost, so opening appends and the
 * back button reads the end.
 */
#include "framework/core/BackButtonStack.h"

#include <algorithm>

#include "engine/core/ProcessInstance.h"

namespace zk {

BackButtonStack& BackButtonStack::Instance() { return engine::ProcessInstance<BackButtonStack>::Get(); }

void BackButtonStack::RemoveIfAny(const void* owner) {
    if (auto* s = engine::ProcessInstance<BackButtonStack>::Find()) s->Remove(owner);
}

void BackButtonStack::Push(const void* owner, std::function<void()> close) {
    // Dropping the old entry first keeps at most one per owner.
    Remove(owner);
    entries.push_back({owner, std::move(close)});
}

void BackButtonStack::Remove(const void* owner) {
    std::erase_if(entries, [owner](const Entry& e) { return e.owner == owner; });
}

bool BackButtonStack::Contains(const void* owner) const {
    return std::any_of(entries.begin(), entries.end(), [owner](const Entry& e) { return e.owner == owner; });
}

bool BackButtonStack::CloseTopmost() {
    if (entries.empty()) return false;
    // Copied out: closing removes the entry and may open another screen.
    std::function<void()> close = entries.back().close;
    if (close) close();
    // The entry is not popped here: unless the close callback removes its owner, the next press
    // reaches it again.
    return true;
}

}  // namespace zk
