// A Subscription unhooks its handler when it goes, whichever of it and its event goes first.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/LifeGuard.h"

namespace {

using engine::Event;
using engine::Subscription;

// Checks when a handler connected to an Event stops being called: when its Subscription ends, when
// the event itself goes, or when the owner behind a LifeGuard token ends. Most tests raise the
// event around that moment and compare what was heard with Event::Count, so a dead handler must
// neither run nor be counted.
TEST(SubscriptionTest, EachWayOfEndingUnhooksTheHandler) {
    // How the subscription ends: destroyed, Reset, assigned another, moved away and dropped.
    enum class End { Destroyed, Reset, Reassigned, MovedAndDropped };
    for (End end : {End::Destroyed, End::Reset, End::Reassigned, End::MovedAndDropped}) {
        Event<int> event;
        std::vector<int> heard;
        std::optional<Subscription> sub;
        sub.emplace(event.Connect([&](int v) { heard.push_back(v); }));
        event.Raise(1);
        switch (end) {
            case End::Destroyed: sub.reset(); break;
            case End::Reset: sub->Reset(); break;
            // The new handler multiplies by ten to tell the two apart: raising 1 and then 2 gives
            // 1, 20, which shows that the old handler missed the second raise.
            case End::Reassigned: *sub = event.Connect([&](int v) { heard.push_back(v * 10); }); break;
            case End::MovedAndDropped: {
                // The connection passes to moved, which ends with this block, so the handler is
                // gone before the second raise.
                Subscription moved = std::move(*sub);
                EXPECT_FALSE(sub->Active());
                EXPECT_TRUE(moved.Active());
            } break;
        }
        event.Raise(2);
        const std::vector<int> expected =
            end == End::Reassigned ? std::vector<int>{1, 20} : std::vector<int>{1};
        EXPECT_EQ(heard, expected) << static_cast<int>(end);
        EXPECT_EQ(event.Count(), end == End::Reassigned ? 1u : 0u) << static_cast<int>(end);
    }
}

TEST(SubscriptionTest, OutlivingItsEventIsHarmless) {
    Subscription sub;
    {
        // The inner scope ends the event first, while the subscription declared outside it lives
        // on.
        Event<> event;
        sub = event.Connect([] {});
        EXPECT_TRUE(sub.Active());
    }
    EXPECT_FALSE(sub.Active());
    sub.Reset();  // nothing left to unhook, and nothing freed is touched
}

TEST(SubscriptionTest, AnOwnersHandlerStopsAndStopsCountingWhenTheOwnerEnds) {
    Event<int> event;
    std::vector<int> heard;
    auto owner = std::make_unique<engine::LifeGuard>();
    Subscription sub = event.Connect(owner->Token(), [&](int v) { heard.push_back(v); });
    event.Raise(1);
    // From here the token alone must silence the handler, as sub is still held.
    owner->End();
    EXPECT_EQ(event.Count(), 0u) << "the owner is gone, though its subscription is not yet";
    event.Raise(2);
    EXPECT_EQ(heard, std::vector<int>{1});
    sub.Reset();
    EXPECT_EQ(event.Count(), 0u);
}

TEST(SubscriptionTest, AnOwnerEndedByAnEarlierHandlerOfTheSameRaiseIsSkipped) {
    Event<> event;
    engine::LifeGuard owner;
    int later = 0;
    // Connected first and so called first: it ends the owner while the raise is already under way,
    // before the second handler's turn.
    Subscription first = event.Connect([&] { owner.End(); });
    Subscription second = event.Connect(owner.Token(), [&] { ++later; });
    event.Raise();
    EXPECT_EQ(later, 0);
}

TEST(SubscriptionTest, AOnceHandlerRunsAtTheNextRaiseOnlyEvenWhenRaisesRace) {
    Event<int> event;
    std::atomic<int> runs{0};
    event.SubscribeOnce([&](int) { ++runs; });
    std::vector<std::thread> raisers;
    // All four threads may reach the handler together, yet only one may run it, which is why the
    // counter is atomic and expected to be exactly 1.
    for (int i = 0; i < 4; ++i) raisers.emplace_back([&] { event.Raise(1); });
    for (auto& t : raisers) t.join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(event.Count(), 0u);
}

TEST(SubscriptionTest, AnEmptyHandlerMakesNoSubscription) {
    Event<> event;
    Subscription sub = event.Connect(nullptr);
    EXPECT_FALSE(sub.Active());
    EXPECT_EQ(event.Count(), 0u);
}

}  // namespace
