/*
 * Checks how marked members of scene components are tied to remote config keys. A scan of the
 * current scene goes over the root objects, makes a binding for each marked member it reaches and
 * sends the members' present values to the service as defaults; activating fetched values later
 * writes them back into the members. The component classes at the top each stand for one
 * situation, from supported types to an unsupported one, a missing setter and a shared key. The
 * fixture registers them, and its ActivateServing runs a whole fetch and activation.
 */
#include <gtest/gtest.h>

#include "RemoteConfigTestBase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace {

using zk::RemoteConfigurableAttribute;
using zk::RemoteConfigValueAttribute;

// Has a marked member of each type these tests bind: bool, float, double, int, int64_t and string,
// plus a property. The starting values double as the expected defaults.
class Tunable : public engine::Component {
public:
    bool flag = true;
    float ratio = 0.1f;
    double precise = 2.5;
    int lives = 3;
    int64_t big = 1;
    std::string title = "hi";
    int untouched = 7;
    int blank = 5;
    int Speed() const { return speed; }
    void SetSpeed(int s) { speed = s; }
    int speed = 4;

    static void Reflect(engine::TypeTable<Tunable>& t) {
        RemoteConfigurableAttribute::Mark(t);
        // A key given to the mark is used in place of the member's name. The marks below without
        // an argument bind under the field name, such as "ratio".
        RemoteConfigValueAttribute("flag_key").Mark(t.Field("flag", &Tunable::flag));
        RemoteConfigValueAttribute().Mark(t.Field("ratio", &Tunable::ratio));
        RemoteConfigValueAttribute().Mark(t.Field("precise", &Tunable::precise));
        RemoteConfigValueAttribute().Mark(t.Field("lives", &Tunable::lives));
        RemoteConfigValueAttribute().Mark(t.Field("big", &Tunable::big));
        RemoteConfigValueAttribute().Mark(t.Field("title", &Tunable::title));
        // Reflected but not marked, so it gets no binding and must keep its 7 through an
        // activation.
        t.Field("untouched", &Tunable::untouched);
        RemoteConfigValueAttribute("").Mark(t.Field("blank", &Tunable::blank));  // an empty key is a key
        // Bound through a getter and setter instead of a field; the key "speed" differs from the
        // property name "Speed".
        RemoteConfigValueAttribute("speed").Mark(t.Property<int>(
            "Speed", [](const Tunable& x) { return x.Speed(); }, [](Tunable& x, const int& v) { x.SetSpeed(v); }));
    }
};

// Marks come with the base's table.
class DerivedTunable : public Tunable {
public:
    static void Reflect(engine::TypeTable<DerivedTunable>& t) { t.Base<Tunable>(); }
};

// The member is marked but the class is not, and that is enough for the scan to pass it over:
// "unmarked" must not show up among the keys.
class Unmarked : public engine::Component {
public:
    int lives = 3;
    static void Reflect(engine::TypeTable<Unmarked>& t) {
        RemoteConfigValueAttribute("unmarked").Mark(t.Field("lives", &Unmarked::lives));
    }
};

// The order of the members matters: a supported one stands before the Vec3 and another after it,
// which shows where the scan stops.
class Unsupported : public engine::Component {
public:
    int before = 1;
    engine::Vec3 where{};
    int after = 2;
    static void Reflect(engine::TypeTable<Unsupported>& t) {
        RemoteConfigurableAttribute::Mark(t);
        RemoteConfigValueAttribute("before").Mark(t.Field("before", &Unsupported::before));
        RemoteConfigValueAttribute("where").Mark(t.Field("where", &Unsupported::where));
        RemoteConfigValueAttribute("after").Mark(t.Field("after", &Unsupported::after));
    }
};

// The property has a getter and no setter, so an activated value could not be written to it.
class ReadOnly : public engine::Component {
public:
    static void Reflect(engine::TypeTable<ReadOnly>& t) {
        RemoteConfigurableAttribute::Mark(t);
        RemoteConfigValueAttribute("ro").Mark(t.Property<int>("Fixed", [](const ReadOnly&) { return 1; }));
    }
};

// Both members claim one key, with different values so that the default sent tells which of them
// holds it.
class SameKey : public engine::Component {
public:
    int first = 1;
    int second = 2;
    static void Reflect(engine::TypeTable<SameKey>& t) {
        RemoteConfigurableAttribute::Mark(t);
        RemoteConfigValueAttribute("shared").Mark(t.Field("first", &SameKey::first));
        RemoteConfigValueAttribute("shared").Mark(t.Field("second", &SameKey::second));
    }
};

class RemoteConfigBindingTest : public zk::testing::RemoteConfigTest {
protected:
    void SetUp() override {
        RemoteConfigTest::SetUp();
        engine::ComponentRegistry::Register<Tunable>();
        engine::ComponentRegistry::Register<DerivedTunable>();
        engine::ComponentRegistry::Register<Unmarked>();
        engine::ComponentRegistry::Register<Unsupported>();
        engine::ComponentRegistry::Register<ReadOnly>();
        engine::ComponentRegistry::Register<SameKey>();
    }
    template <class T>
    T* Root(const std::string& name) {
        // The object gets no parent, so it is a root of the scene, where the scan looks.
        return engine::GameObject::Create(name)->AddComponent<T>();
    }
    // Keys come in the order of the bindings' container, which the tests expect to be sorted, with
    // the empty key first.
    std::vector<std::string> Keys() {
        std::vector<std::string> k;
        for (auto& [key, b] : Rc().Bindings()) k.push_back(key);
        return k;
    }
    // Serves the values, fetches and activates them, and returns what the callback reported. The
    // result stays false if no callback arrives within the two frames.
    bool ActivateServing(std::map<std::string, std::string> values) {
        sim->serverValues = std::move(values);
        StartAnalytics();
        bool activated = false;
        Rc().FetchAsyncAndActivateFetched([&](bool a) { activated = a; });
        host->RunFrames(2);
        return activated;
    }
};

TEST_F(RemoteConfigBindingTest, RootComponentsOfMarkedClassesAreBoundUnderTheirKeys) {
    Tunable* t = Root<Tunable>("Tuned");
    Tunable* child = engine::GameObject::Create("Child")->AddComponent<Tunable>();
    // Given a parent before the scan, so it is no longer a root. Its 50 for lives would appear in
    // the defaults if it were bound all the same.
    child->transform().SetParent(&t->transform());
    child->lives = 50;
    Root<Unmarked>("Plain");
    Rc().RegisterRemoteConfigValuesInCurrentScene();
    EXPECT_EQ(Keys(), (std::vector<std::string>{"", "big", "flag_key", "lives", "precise", "ratio", "speed", "title"}));
    // One scan sends its defaults in a single call and not once per member.
    ASSERT_EQ(sim->defaultsSet.size(), 1u);
    const auto& d = sim->defaultsSet.back();
    EXPECT_EQ(std::get<int64_t>(d.at("lives")), 3);  // the root's value, not the child's
    // The service takes doubles, so the float is widened: the value is that of 0.1f, which is not
    // equal to the double 0.1.
    EXPECT_EQ(std::get<double>(d.at("ratio")), static_cast<double>(0.1f));
    EXPECT_EQ(std::get<bool>(d.at("flag_key")), true);
    EXPECT_EQ(std::get<std::string>(d.at("title")), "hi");
    EXPECT_EQ(std::get<int64_t>(d.at("speed")), 4);
    EXPECT_EQ(std::get<int64_t>(d.at("")), 5);
    // Registering applies nothing: members keep their authored values.
    EXPECT_EQ(t->ratio, 0.1f);
    EXPECT_EQ(t->lives, 3);
    EXPECT_EQ(Rc().Bindings().at("flag_key")->ToString(), "RemoteConfigBinding(Name:flag_key, DefaultValue:True)");
}

TEST_F(RemoteConfigBindingTest, ActivationWritesActiveValuesIntoEveryBoundMember) {
    Tunable* t = Root<Tunable>("Tuned");
    Rc().RegisterRemoteConfigValuesInCurrentScene();
    EXPECT_TRUE(ActivateServing({{"flag_key", "false"},
                                 {"lives", "4294967297"},  // the low 32 bits: 1
                                 {"big", "4294967297"},
                                 {"precise", "0.125"},
                                 {"title", "remote"},
                                 {"speed", "9"}}));
    EXPECT_FALSE(t->flag);
    EXPECT_EQ(t->lives, 1);
    // The same served number as for lives, 2 to the power of 32 plus 1, fits a 64-bit member
    // whole.
    EXPECT_EQ(t->big, 4294967297);
    EXPECT_EQ(t->precise, 0.125);
    EXPECT_EQ(t->title, "remote");
    EXPECT_EQ(t->Speed(), 9);
    EXPECT_EQ(t->ratio, 0.1f);  // not served: its default went through double and back unchanged
    EXPECT_EQ(t->untouched, 7);
}

TEST_F(RemoteConfigBindingTest, ASubclassInheritsTheMarksAndEachExactTypeIsCachedOnce) {
    Root<Tunable>("A");
    auto* derived = Root<DerivedTunable>("B");
    Root<DerivedTunable>("C");
    Rc().RegisterRemoteConfigValuesInCurrentScene();
    // Three components but two exact types: the second DerivedTunable uses the member list found
    // for the first.
    EXPECT_EQ(Rc().CachedMemberTypes(), 2u);
    // All three components share the same eight keys, so later bindings replace earlier ones
    // instead of adding to them.
    EXPECT_EQ(Keys().size(), 8u);
    ActivateServing({{"lives", "8"}});
    EXPECT_EQ(derived->lives, 3) << "C, scanned last, holds the key";
    EXPECT_EQ(engine::World::Current().Find("C")->GetComponent<DerivedTunable>()->lives, 8);
}

TEST_F(RemoteConfigBindingTest, ASecondScanReplacesBindingsAndResendsTheirCurrentValues) {
    Tunable* t = Root<Tunable>("Tuned");
    Rc().RegisterRemoteConfigValuesInCurrentScene();
    ActivateServing({{"lives", "6"}});
    ASSERT_EQ(t->lives, 6);
    // Kept for comparing addresses and not to be followed, since the second scan replaces the
    // binding it points to.
    const zk::RemoteConfigBinding* before = Rc().Bindings().at("lives").get();
    Rc().RegisterRemoteConfigValuesInCurrentScene();
    EXPECT_NE(Rc().Bindings().at("lives").get(), before);
    ASSERT_EQ(sim->defaultsSet.size(), 2u);
    // The default sent now is 6, the value activation wrote into the member, and no longer the
    // authored 3.
    EXPECT_EQ(std::get<int64_t>(sim->defaultsSet.back().at("lives")), 6);
}

TEST_F(RemoteConfigBindingTest, TheLaterMemberWinsASharedKey) {
    auto* s = Root<SameKey>("S");
    Rc().RegisterRemoteConfigValuesInCurrentScene();
    EXPECT_EQ(std::get<int64_t>(sim->defaultsSet.back().at("shared")), 2);
    ActivateServing({{"shared", "5"}});
    // The first member lost its binding to the second, so the served 5 does not reach it.
    EXPECT_EQ(s->first, 1);
    EXPECT_EQ(s->second, 5);
}

// The bindings made before an unsupported member still hand their defaults to the service,
// so an activation that does not serve their keys leaves their members as they were.
TEST_F(RemoteConfigBindingTest, AnUnsupportedMemberStopsTheScanWithoutLosingEarlierDefaults) {
    auto* u = Root<Unsupported>("U");
    try {
        Rc().RegisterRemoteConfigValuesInCurrentScene();
        FAIL() << "no error";
    } catch (const zk::NotImplementedError& e) {
        EXPECT_STREQ(e.what(), "RemoteConfigBinding currently doesn't support engine::Vec3");
    }
    // The scan ended at the Vec3, so "after" has no binding although its type is supported.
    EXPECT_EQ(Keys(), std::vector<std::string>{"before"});
    ASSERT_FALSE(sim->defaultsSet.empty());
    EXPECT_EQ(std::get<int64_t>(sim->defaultsSet.back().at("before")), 1);
    ActivateServing({});  // serves none of the keys
    EXPECT_EQ(u->before, 1);
    EXPECT_EQ(u->after, 2);
}

TEST_F(RemoteConfigBindingTest, AMarkedPropertyWithoutSetterFailsTheScan) {
    Root<ReadOnly>("R");
    // The error comes while scanning and not later at an activation, and it leaves no binding
    // behind.
    EXPECT_THROW(Rc().RegisterRemoteConfigValuesInCurrentScene(), std::logic_error);
    EXPECT_TRUE(Keys().empty());
}

TEST_F(RemoteConfigBindingTest, QuittingRefreshesBindings) {
    Tunable* t = Root<Tunable>("Tuned");
    Rc().RegisterRemoteConfigValuesInCurrentScene();
    sim->serverValues = {{"lives", "11"}};
    StartAnalytics();
    // Fetches without activating: the served 11 has arrived, but the member still has its 3 until
    // the application quits.
    Rc().FetchAsync(Recorder());
    host->RunFrames(2);
    EXPECT_EQ(t->lives, 3);
    host->Quit();
    EXPECT_EQ(t->lives, 11);
}

TEST_F(RemoteConfigBindingTest, ADestroyedComponentIsLeftAlone) {
    Tunable* t = Root<Tunable>("Tuned");
    Rc().RegisterRemoteConfigValuesInCurrentScene();
    // The component is gone while its key was bound, so t must not be used from here on.
    // Activation still has to succeed, and the value stays readable by its key.
    engine::DestroyImmediate(&t->gameObject());
    EXPECT_TRUE(ActivateServing({{"lives", "2"}}));
    EXPECT_EQ(Rc().GetInt("lives", 0), 2);
}

}  // namespace
