#pragma once
// Every process-wide instance registers a reset here, so a test fixture can return the whole
// process to a clean state. Hold instances in engine::ProcessInstance (ProcessInstance.h),
// which registers for them; engine state reset by ResetProcessState needs no entry.
#include <functional>
#include <string>

namespace engine {

class ResetRegistry {
public:
    // Registers a reset under a key; registering the same key again replaces it.
    static void Add(const std::string& key, std::function<void()> reset);
    // Runs every reset (in reverse registration order) and forgets them; again for the
    // instances made while they ran.
    static void ResetAll();
};

}  // namespace engine
