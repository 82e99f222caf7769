// Component lookups remember per dynamic type what dynamic_cast answered; the remembered
// answer must stay the cast's own, also for interfaces that sit at an offset inside the
// object and once the memo has grown past its first size.
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/EngineTest.h"

using namespace engine;

namespace {

struct Clickable {
    virtual ~Clickable() = default;
    int clicks = 0;
};
struct Draggable {
    virtual ~Draggable() = default;
    double distance = 0;
};
class Widget : public Component {};
class Slider final : public Widget, public Clickable, public Draggable {};
class Badge final : public Component, public Draggable {};
template <int N>
class Filler final : public Component {};

template <int... N>
void AddFillers(GameObject& go, std::integer_sequence<int, N...>) {
    (go.AddComponent<Filler<N>>(), ...);
}

template <class T>
void ExpectSameAsDynamicCast(const std::vector<Component*>& all) {
    for (int round = 0; round < 2; ++round)  // first asked, then remembered
        for (Component* c : all) EXPECT_EQ(ComponentCast<T>(c), dynamic_cast<T*>(c)) << typeid(*c).name();
}

class ComponentCastTest : public engine::testing::EngineTest {};

TEST_F(ComponentCastTest, GivesWhatDynamicCastGivesForEveryPairOfTypes) {
    GameObject* go = GameObject::Create("Panel");
    Slider* slider = go->AddComponent<Slider>();
    Badge* badge = go->AddComponent<Badge>();
    go->AddComponent<Widget>();
    AddFillers(*go, std::make_integer_sequence<int, 40>{});
    std::vector<Component*> all;
    for (auto& c : go->components()) all.push_back(c.get());
    all.push_back(nullptr);

    ASSERT_NE(static_cast<void*>(static_cast<Draggable*>(slider)), static_cast<void*>(slider))
        << "the interface must sit at an offset for this to test anything";
    ExpectSameAsDynamicCast<Widget>(all);
    ExpectSameAsDynamicCast<Slider>(all);
    ExpectSameAsDynamicCast<Clickable>(all);
    ExpectSameAsDynamicCast<Draggable>(all);
    ExpectSameAsDynamicCast<Filler<7>>(all);
    ExpectSameAsDynamicCast<Filler<39>>(all);
    EXPECT_EQ(ComponentCast<Component>(badge), badge);

    EXPECT_EQ(go->GetComponent<Draggable>(), static_cast<Draggable*>(slider));
    EXPECT_EQ(go->GetComponents<Draggable>(),
              (std::vector<Draggable*>{static_cast<Draggable*>(slider), static_cast<Draggable*>(badge)}));
    EXPECT_EQ(go->GetComponents<Widget>().size(), 2u);

    // Another thread keeps its own memo and reaches the same answers.
    Draggable* seen = nullptr;
    std::thread([&] { seen = ComponentCast<Draggable>(badge); }).join();
    EXPECT_EQ(seen, static_cast<Draggable*>(badge));
}

}  // namespace
