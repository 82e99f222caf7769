// Loading a JSON object of N members, and a prefs.json of N entries: both must grow linearly
// with N (an ordered map's linear key search once made 100,000 keys take 45 s).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"

namespace {

// {"k0":"0","k1":"1",...}
std::string ObjectOf(int n) {
    std::string t = "{";
    for (int i = 0; i < n; ++i) {
        std::string s = std::to_string(i);
        t += (i ? ",\"k" : "\"k") + s + "\":\"" + s + "\"";
    }
    return t + "}";
}

void BM_ParseJsonObject(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string text = ObjectOf(n);
    for (auto _ : state) {
        auto j = engine::ParseJson(text);
        if (!j || j->size() != static_cast<size_t>(n)) state.SkipWithError("wrong parse");
        benchmark::DoNotOptimize(j);
    }
    state.SetComplexityN(n);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
    state.counters["keys/s"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ParseJsonObject)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Read, parse and check every entry of prefs.json, as the first preferences access does.
// The file is the one the store itself saves (empty values, so a million entries stay under
// the 16 MiB limit for a preferences file).
void BM_PlayerPrefsLoad(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::Log::SetStderr(false);
    char tmpl[] = "/tmp/zk-jsonbench-XXXXXX";
    const char* dir = ::mkdtemp(tmpl);
    if (!dir) {
        state.SkipWithError("no temporary folder");
        return;
    }
    engine::Application::SetPersistentDataPath(dir);
    engine::PlayerPrefs::Reset();
    for (int i = 0; i < n; ++i) engine::PlayerPrefs::SetString("k" + std::to_string(i), "");
    if (!engine::PlayerPrefs::Save()) {
        state.SkipWithError("could not write prefs.json");
        return;
    }
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(std::filesystem::path(dir) / "prefs.json", ec);
    for (auto _ : state) {
        engine::PlayerPrefs::Reset();
        if (!engine::PlayerPrefs::HasKey("k0")) state.SkipWithError("prefs.json not loaded");
    }
    if (engine::PlayerPrefs::Keys().size() != static_cast<size_t>(n))
        state.SkipWithError("entries lost on loading");
    state.SetComplexityN(n);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["keys/s"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
    engine::PlayerPrefs::Reset();
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_PlayerPrefsLoad)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
