// The main-thread action queue under load: producer threads add 1,000,000 actions in total
// while the main thread drains them. Every run checks that none was lost or run twice.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "framework/core/ActionContainer.h"

namespace {

// Times a queue that several threads fill while the benchmark thread empties it. Each action has
// its own id and counts its runs in a shared array, which is checked for exactly one run per id
// after the threads have joined.
constexpr int kTotal = 1000000;

void BM_ActionQueueDrain(benchmark::State& state) {
    const int producers = static_cast<int>(state.range(0));
    const int perProducer = kTotal / producers;
    // Multiplied back because the division may round down: 3 producers would give 999,999. The 1
    // and 8 used below divide evenly.
    const int total = perProducer * producers;
    std::vector<uint8_t> runs(static_cast<size_t>(total));

    for (auto _ : state) {
        zk::ActionContainer queue;
        std::fill(runs.begin(), runs.end(), 0);
        // A plain int is enough, since the actions run inside Invoke on this thread.
        int ran = 0;
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        threads.reserve(static_cast<size_t>(producers));
        for (int p = 0; p < producers; ++p) {
            threads.emplace_back([&, p] {
                // Producers wait for each other here, so that their adds overlap.
                ready.fetch_add(1);
                while (ready.load() < producers) std::this_thread::yield();
                for (int i = 0; i < perProducer; ++i) {
                    // Gives each producer its own range: with 8 producers, p 2 and i 5 give
                    // 250005.
                    const size_t id = static_cast<size_t>(p * perProducer + i);
                    queue.Add([&runs, &ran, id] {
                        ++runs[id];
                        ++ran;
                    });
                }
            });
        }
        while (ran < total) queue.Invoke();
        for (auto& t : threads) t.join();
        // Runs anything still queued after the joins, so that a surplus action shows up in the
        // check.
        queue.Invoke();

        state.PauseTiming();
        bool exact = ran == total;
        for (uint8_t r : runs) exact = exact && r == 1;
        state.ResumeTiming();
        if (!exact) {
            state.SkipWithError("an action was lost or ran twice");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * total);
    state.counters["producers"] = producers;
}
// Wall time is used because the work is spread over several threads.
BENCHMARK(BM_ActionQueueDrain)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
