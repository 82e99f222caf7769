// tools/soak STAGES: random play over that many headless stages on one data folder, saving
// after each. Prints crashes (the process dies), non-finite states, memory growth per stage
// after a warm-up, and open files.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/host/HeadlessHost.h"
#include "engine/host/ProcessState.h"
#include "game/app/Soak.h"

// Runs a seeded soak on one headless host and turns the samples taken in a per-stage callback into
// a leak summary. The callback keeps three points of memory and open files: first stage, end of
// warm-up and latest stage. The exit code is 2 for a bad stage count, 1 for a failed run and 0
// otherwise.
int main(int argc, char** argv) {
    // Text that is not a number reads as 0 and so ends in the usage message.
    int stages = argc > 1 ? std::atoi(argv[1]) : 200;
    if (stages < 1) {
        std::fprintf(stderr, "usage: soak STAGES [SEED]\n");
        return 2;
    }
    uint32_t seed = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1;
    // mkdtemp writes the final name into this array, so it must be writable and outlive dir.
    char tmpl[] = "/tmp/zk-soak-XXXXXX";
    const char* dir = ::mkdtemp(tmpl);
    if (!dir) return 1;
    engine::ResetProcessState();
    engine::HeadlessHost::Options o;
    o.dataDir = dir;
    engine::HeadlessHost host(o);
    engine::SaveQueue::Start();
    // 200 stages give 40 for warm-up; from 250 on it stays at 50.
    const int warmUp = std::min(50, stages / 5);
    long long rssFirst = 0, rssWarm = 0, rssEnd = 0;
    int fdsFirst = 0, fdsWarm = 0, fdsEnd = 0, fdsMax = 0;
    game::SoakReport r = game::RunSoak(host, stages, seed, 1500, [&](const game::SoakStage& s) {
        long long rss = game::ResidentBytes();
        int fds = game::OpenFileCount();
        fdsMax = std::max(fdsMax, fds);
        if (s.index == 0) {
            rssFirst = rss;
            fdsFirst = fds;
        }
        // The index counts from 0, so a warm-up of 40 is sampled at index 39.
        if (s.index + 1 == warmUp) {
            rssWarm = rss;
            fdsWarm = fds;
        }
        rssEnd = rss;
        fdsEnd = fds;
        if ((s.index + 1) % 500 == 0) {
            std::printf("stage %d: resident %lld KiB, open files %d\n", s.index + 1, rss / 1024, fds);
            // Flushed so that progress survives in a pipe or file if a later stage crashes.
            std::fflush(stdout);
        }
        // Keep the log capture from growing with the run.
        engine::Log::ClearCapture();
    });
    engine::SaveQueue::Stop();
    host.Quit();
    const int measured = stages - warmUp;
    std::printf("stages %d (cleared %d, failed %d, undecided %d), non-finite %d%s%s\n", r.stages,
                r.cleared, r.failed, r.undecided, r.nonFinite, r.firstProblem.empty() ? "" : ": ",
                r.firstProblem.c_str());
    std::printf(
        "resident after the first stage %lld KiB, after warm-up (%d stages) %lld KiB, "
        "at end %lld KiB: %.1f bytes per stage after warm-up\n",
        rssFirst / 1024, warmUp, rssWarm / 1024, rssEnd / 1024,
        measured > 0 ? static_cast<double>(rssEnd - rssWarm) / measured : 0.0);
    std::printf("open files after the first stage %d, after warm-up %d, at end %d, most %d\n",
                fdsFirst, fdsWarm, fdsEnd, fdsMax);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    // Memory growth, open files and failed stages are only reported; they do not change the exit
    // code.
    return r.nonFinite == 0 && r.stages == stages ? 0 : 1;
}
