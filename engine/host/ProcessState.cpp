/*
 * Runs the registered resets, then those of the subsystems; the random source is seeded after the
 * world has been replaced, so numbers drawn while the old one is torn down cannot shift the next
 * case's sequence.
 */
#include "engine/host/ProcessState.h"

#include "engine/content/Resources.h"
#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Random.h"
#include "engine/core/Reset.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/scene/World.h"

namespace engine {

void ResetProcessState(uint64_t seed) {
    ResetRegistry::ResetAll();
    World::ResetCurrent();
    Time::Reset();
    Input::Reset();
    Screen::Reset();
    Application::Reset();
    PlayerPrefs::Reset();
    Resources::UnloadAll();
    Random::Seed(seed);
    Log::SetStderr(false);
    Log::ClearCapture();
}

}  // namespace engine
