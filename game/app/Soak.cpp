/*
 * Plays stages without a player: a seeded random pointer is fed through PointerFeed's override
 * while the host runs frames, then the stage is tallied, advanced or retried, and saved before the
 * caller's hook runs. The rope is checked for non-finite particles once per stage, after its input
 * ends. The functions at the end read /proc and share no state with the run, so a hook can call
 * them between stages to compare memory and descriptors.
 */
#include "game/app/Soak.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "engine/core/Files.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/rope/Rope.h"
#include "engine/scene/World.h"
#include "game/app/GameApp.h"
#include "game/rope/PointerFeed.h"
#include "game/screens/ResultDisplay.h"
#include "game/stage/StageManager.h"
#include "game/stage/StageRun.h"

namespace game {

namespace {

// The first rope particle that is not finite, described; empty when all are.
std::string NonFiniteRope() {
    for (engine::Rope* rope : engine::GameObject::FindObjectsOfType<engine::Rope>()) {
        for (int i = 0; i < rope->activeParticleCount(); ++i) {
            engine::Vec3 p = rope->GetParticlePosition(i);
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return "rope particle " + std::to_string(i) + " is not finite";
        }
    }
    return {};
}

}  // namespace

SoakReport RunSoak(engine::HeadlessHost& host, int stages, uint32_t seed, int maxSteps,
                   const std::function<void(const SoakStage&)>& afterStage) {
    RegisterGameTypes();
    SoakReport report;
    // A frame as long as one fixed step keeps frames and physics in pace, which lets the
    // callback's count below stand for physics steps.
    host.SetFrameDelta(engine::Time::FixedDeltaTime);
    if (!host.LoadScene(GameScene)) {
        report.firstProblem = "the game scene could not be loaded";
        return report;
    }
    // One generator serves the whole run, so a stage's input depends on how many draws earlier
    // stages used. Adding, dropping or reordering a draw changes what a given seed plays.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    auto displays = engine::GameObject::FindObjectsOfType<ResultDisplay>(true);
    engine::WeakRef<ResultDisplay> display = displays.empty() ? nullptr : displays.front();
    for (int s = 0; s < stages; ++s) {
        StageManager* manager = engine::GameObject::FindObjectOfType<StageManager>();
        // A random walk of the pointer: pressed most of the time, let go now and then.
        PointerSample p{{unit(rng) * w, unit(rng) * h}, true};
        int steps = 0;
        // The last argument is looser than maxSteps (3010 for 1500), leaving the callback's own
        // count to end an undecided stage.
        host.RunUntil(
            [&] {
                p.position.x = std::clamp(p.position.x + (unit(rng) - 0.5f) * 60.0f, 0.0f, w);
                p.position.y = std::clamp(p.position.y + (unit(rng) - 0.5f) * 60.0f, 0.0f, h);
                // A 2% chance per step means a press or a pause lasts 50 steps on average.
                if (unit(rng) < 0.02f) p.held = !p.held;
                PointerFeed::SetOverride(p);
                ++steps;
                ResultDisplay* d = display.Get();
                return (d && d->panelShown()) || steps >= maxSteps;
            },
            maxSteps * 2 + 10);
        // Dropped before the stage changes, so the last sample does not linger as a held pointer.
        PointerFeed::SetOverride(std::nullopt);
        SoakStage st;
        st.index = s;
        st.level = manager ? manager->current : 0;
        st.steps = steps;
        StageRun* run = manager ? manager->run() : nullptr;
        st.state = run ? static_cast<int>(run->outcome()) : 0;
        std::string bad = NonFiniteRope();
        // Counted on top of the outcome below, so one stage can add to both nonFinite and cleared.
        if (!bad.empty()) {
            ++report.nonFinite;
            if (report.firstProblem.empty())
                report.firstProblem = "stage " + std::to_string(s) + " (level " + std::to_string(st.level) + "): " + bad;
        }
        if (st.state == static_cast<int>(StageOutcome::Cleared)) {
            ++report.cleared;
            if (manager) manager->NextStage();
        } else {
            if (st.state == static_cast<int>(StageOutcome::Failed))
                ++report.failed;
            else
                ++report.undecided;
            if (manager) manager->ResetStage();
        }
        // Saved and flushed before the hook, so its samples are taken after the stage's writes.
        engine::PlayerPrefs::Save();
        engine::SaveQueue::Flush();
        ++report.stages;
        if (afterStage) afterStage(st);
    }
    return report;
}

long long ResidentBytes() {
    long long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    // The second field counts pages: 2500 pages of 4096 bytes give 10,240,000. An unreadable file
    // gives 0.
    return resident * ::sysconf(_SC_PAGESIZE);
}

long long AnonymousResidentBytes() {
    long long pages = 0, resident = 0, shared = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld %lld %lld", &pages, &resident, &shared) != 3) resident = shared = 0;
        std::fclose(f);
    }
    // With 2500 resident and 1000 shared pages of 4096 bytes, the result is 6,144,000.
    return (resident - shared) * ::sysconf(_SC_PAGESIZE);
}

int OpenFileCount() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') ++n;
        ::closedir(d);
    }
    return n - 1;  // the listing's own descriptor
}

}  // namespace game
