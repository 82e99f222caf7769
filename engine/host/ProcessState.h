#pragma once
// Returns the whole process to a clean state: every registered static reset, a fresh world,
// time, input, screen, application, preferences and resource caches cleared, the random
// source reseeded and the log capture emptied. Tests, fuzzers, benchmarks and the headless
// replay runner start each case from here.
#include <cstdint>

namespace engine {

void ResetProcessState(uint64_t seed = 12345);

}  // namespace engine
