#pragma once
// Long unattended play for reliability runs: random pointer input over headless stages on
// one data folder, the records saved after each stage. Reports what went wrong and lets the
// caller sample memory and open files after each stage.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/host/HeadlessHost.h"

namespace game {

struct SoakStage {
    int index = 0;   // 0-based, in play order
    int level = 0;   // the level played
    int state = 0;   // the StageOutcome at the end: cleared, failed or undecided
    int steps = 0;
};

struct SoakReport {
    int stages = 0, cleared = 0, failed = 0, undecided = 0;
    int nonFinite = 0;          // stages that ended with a rope particle not finite
    std::string firstProblem;   // the first non-finite state, described
};

// Plays `stages` stages with input drawn from `seed` (each stage ends when the result is
// shown or after maxSteps physics steps, then goes on to the next level or retries).
// afterStage, when set, runs after each stage's save.
SoakReport RunSoak(engine::HeadlessHost& host, int stages, uint32_t seed, int maxSteps = 1500,
                   const std::function<void(const SoakStage&)>& afterStage = {});

// The process's resident memory in bytes and its open file descriptors, from /proc.
long long ResidentBytes();
// Of those, the pages not backed by a file: what the process itself allocated. Unlike the
// whole, it does not fall when the system reclaims the pages of loaded libraries.
long long AnonymousResidentBytes();
int OpenFileCount();

}  // namespace game
