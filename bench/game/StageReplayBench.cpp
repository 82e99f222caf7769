// BM_StageReplay/N: stage N's clearing replay (content/replays/stageNN.json, each one found
// there) played headless from a fresh process state and data folder. "x_realtime" is game
// time simulated per second of wall time.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engine/content/Resources.h"
#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Random.h"
#include "engine/core/Reset.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/host/HeadlessHost.h"
#include "engine/host/ProcessState.h"
#include "engine/scene/World.h"
#include "game/app/GameApp.h"
#include "game/app/Replay.h"

namespace {

void FreshProcessState() { engine::ResetProcessState(); }

// The stage numbers of the clearing replays in the replay folder, in order.
std::vector<int> ClearingReplays() {
    std::vector<int> stages;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(ZK_REPLAY_DIR, ec)) {
        static const std::regex name(R"(stage(\d{1,4})\.json)");
        std::smatch m;
        std::string f = e.path().filename().string();
        if (std::regex_match(f, m, name)) stages.push_back(std::stoi(m[1]));
    }
    std::sort(stages.begin(), stages.end());
    return stages;
}

void BM_StageReplay(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    char name[32];
    std::snprintf(name, sizeof name, "/stage%02d.json", n);
    std::string error;
    auto replay = game::LoadReplayFile(std::string(ZK_REPLAY_DIR) + name, &error);
    if (!replay) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The records flush to disk after every change; ZK_BENCH_DATA_ROOT (for example /dev/shm)
    // keeps that cost out of the simulation figure.
    const char* root = std::getenv("ZK_BENCH_DATA_ROOT");
    std::string tmpl = std::string(root && *root ? root : "/tmp") + "/zk-bench-XXXXXX";
    std::filesystem::path dir = mkdtemp(tmpl.data());
    long long steps = 0;
    int outcome = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FreshProcessState();
        std::filesystem::remove_all(dir / "data");
        engine::HeadlessHost::Options o;
        o.width = replay->width;
        o.height = replay->height;
        o.dataDir = (dir / "data").string();
        state.ResumeTiming();
        engine::HeadlessHost host(o);
        game::ReplayOutcome r = game::PlayReplayHeadless(host, *replay, n);
        steps += r.steps;
        outcome = r.state;
    }
    FreshProcessState();
    std::filesystem::remove_all(dir);
    if (outcome != 1) state.SkipWithError("the clearing replay did not clear its stage");
    state.counters["steps"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(steps) * engine::Time::FixedDeltaTime, benchmark::Counter::kIsRate);
}
}  // namespace

int main(int argc, char** argv) {
    for (int n : ClearingReplays())
        benchmark::RegisterBenchmark("BM_StageReplay", BM_StageReplay)->Arg(n)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
