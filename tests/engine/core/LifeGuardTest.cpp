#include "engine/core/LifeGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Object.h"
#include "tests/support/EngineTest.h"

namespace {

using engine::LifeGuard;

class LifeGuardTest : public engine::testing::EngineTest {};

struct Owner {
    std::vector<std::string> heard;
    LifeGuard life;
    auto Listener() {
        return life.Guard([this](const std::string& word, int times) {
            for (int i = 0; i < times; ++i) heard.push_back(word);
        });
    }
};

// The three ways an owner goes: it ends its guard first thing in its destructor, it is
// destroyed (the guard with it), or, for a scene object, it is marked destroyed.
TEST_F(LifeGuardTest, AGuardedCallRunsWithItsArgumentsWhileTheOwnerLivesAndDoesNothingAfter) {
    {
        auto owner = std::make_unique<Owner>();
        std::function<void(const std::string&, int)> call = owner->Listener();
        call("ping", 2);
        EXPECT_EQ(owner->heard, (std::vector<std::string>{"ping", "ping"}));
        owner->life.End();
        call("late", 1);
        EXPECT_EQ(owner->heard.size(), 2u);
    }
    {
        auto owner = std::make_unique<Owner>();
        std::function<void(const std::string&, int)> call = owner->Listener();
        EXPECT_TRUE(engine::LifeWatch(owner->life.Token()));
        engine::LifeWatch watch = owner->life.Token();
        owner.reset();
        EXPECT_FALSE(watch.IsAlive());
        call("after the owner's memory is gone", 1);  // would be a use after free under ASan
    }
    {
        struct Thing : engine::Object {
            void Destroy() { MarkDestroyed(); }
        } thing;
        int calls = 0;
        std::optional<int> last;
        auto call = engine::Guarded(thing.LifeToken(), [&](int v) {
            ++calls;
            last = v;
        });
        call(7);
        thing.Destroy();
        call(8);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(last, 7);
    }
}

// The wrapper forwards what it is given: a move-only argument arrives as it was passed, and
// a callable taking nothing is a plain std::function<void()>.
TEST_F(LifeGuardTest, ForwardsMoveOnlyArgumentsAndReturnsNothing) {
    LifeGuard life;
    std::unique_ptr<int> got;
    auto take = life.Guard([&](std::unique_ptr<int>&& p) { got = std::move(p); });
    take(std::make_unique<int>(42));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, 42);

    int n = 0;
    std::function<void()> plain = life.Guard([&] { return ++n; });
    plain();
    life.End();
    plain();
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(life.IsAlive());
}

}  // namespace
