// Producers on many threads against the main thread draining: built into the ordinary suite
// and, on its own, into the thread-sanitised binary.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "framework/core/ActionContainer.h"

#ifndef ZK_STRESS_ACTIONS
#define ZK_STRESS_ACTIONS 100000
#endif

namespace {

TEST(ActionQueueStress, ManyProducersLoseNothingAndRunNothingTwice) {
    constexpr int kProducers = 8;
    constexpr int kTotal = ZK_STRESS_ACTIONS;
    constexpr int kPerProducer = kTotal / kProducers;
    static_assert(kTotal % kProducers == 0);

    zk::ActionContainer queue;
    // Written only by the actions, which run on this thread.
    std::vector<uint8_t> runs(kTotal, 0);
    std::vector<int> lastSeen(kProducers, -1);
    int ran = 0;
    int outOfOrder = 0;

    std::atomic<int> ready{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            ready.fetch_add(1);
            while (ready.load() < kProducers) std::this_thread::yield();  // start together
            for (int i = 0; i < kPerProducer; ++i) {
                const int id = p * kPerProducer + i;
                queue.Add([&, p, i, id] {
                    ++runs[static_cast<size_t>(id)];
                    // One producer's actions run in the order it added them.
                    if (i <= lastSeen[static_cast<size_t>(p)]) ++outOfOrder;
                    lastSeen[static_cast<size_t>(p)] = i;
                    ++ran;
                });
            }
        });
    }
    while (ran < kTotal) {
        queue.Invoke();
        std::this_thread::yield();
    }
    for (auto& t : producers) t.join();
    queue.Invoke();  // anything left over would run twice or late here

    EXPECT_EQ(ran, kTotal);
    EXPECT_EQ(outOfOrder, 0);
    int missing = 0, twice = 0;
    for (uint8_t r : runs) {
        missing += r == 0;
        twice += r > 1;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(twice, 0);
    EXPECT_FALSE(queue.HasActions());
}

}  // namespace
