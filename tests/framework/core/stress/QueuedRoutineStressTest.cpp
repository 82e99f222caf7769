// Routines built on other threads and queued for the main thread: the coroutine frame is
// made on the producer and first resumed on the main thread.
#include <atomic>
#include <thread>
#include <vector>

#include "framework/core/MainThreadActionContainer.h"
#include "tests/support/EngineTest.h"

namespace {

// Parameters by value: the frame must not refer to the producer's stack.
engine::Routine TwoSteps(int* started, int* finished) {
    ++*started;
    co_await engine::NextFrame{};
    ++*finished;
}

class QueuedRoutineStress : public engine::testing::EngineTest {};

TEST_F(QueuedRoutineStress, RoutinesQueuedFromOtherThreadsAllStartAndFinishOnTheMainThread) {
    constexpr int kProducers = 4;
    constexpr int kEach = 500;
    ASSERT_NE(zk::MainThreadActionContainer::Instance(), nullptr);
    int started = 0, finished = 0;  // touched only by the routines, on this thread
    std::vector<std::thread> producers;
    // The main thread runs frames while the producers add.
    std::atomic<int> done{0};
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) zk::MainThreadActionContainer::AddActionOnUpdate(TwoSteps(&started, &finished));
            done.fetch_add(1);
        });
    while (done.load() < kProducers) host->RunFrame();
    for (auto& t : producers) t.join();
    host->RunFrames(2);
    EXPECT_EQ(started, kProducers * kEach);
    EXPECT_EQ(finished, kProducers * kEach);
}

}  // namespace
