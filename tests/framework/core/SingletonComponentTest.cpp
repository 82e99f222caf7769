/*
 * Exercises a component type that allows one live instance. Instance returns the live component,
 * or creates an object named after the type to carry one. The first component to wake takes the
 * place and runs AwakeValidly; a later one disables itself at once and is removed when the host
 * next runs a frame. Destroying an object also takes effect in a frame, so the tests run one
 * before they look for the result.
 */
#include <stdexcept>
#include <string>

#include "framework/core/SingletonComponent.h"
#include "tests/support/EngineTest.h"

using engine::GameObject;
using engine::Log;
using engine::LogLevel;

namespace {

class Jukebox : public zk::SingletonComponent<Jukebox> {
public:
    // Static, so it adds up over all instances of a test, while setUp tells which of them did the
    // work.
    static inline int awakeValidlyCalls = 0;
    bool setUp = false;

protected:
    void AwakeValidly() override {
        ++awakeValidlyCalls;
        setUp = true;
    }
};

class Unbuildable : public zk::SingletonComponent<Unbuildable> {
public:
    // Throwing from the constructor makes creation fail; Instance has to turn that into a null
    // pointer instead of letting the exception through.
    Unbuildable() { throw std::runtime_error("no audio device"); }
};

class Keeper : public zk::SingletonComponent<Keeper> {
protected:
    // Marking from AwakeValidly means only the accepted instance keeps its object across scene
    // loads; a duplicate never gets this far.
    void AwakeValidly() override { DontDestroyOnLoad(); }
};

class SingletonComponentTest : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The counter outlives the objects, so without this the calls of an earlier test would be
        // counted again.
        Jukebox::awakeValidlyCalls = 0;
    }
};

TEST_F(SingletonComponentTest, InstanceCreatesAnObjectNamedAfterTheTypeOnce) {
    EXPECT_FALSE(Jukebox::IsInstantiated());
    EXPECT_FALSE(Jukebox::IsInstantiated());  // asking never creates
    Jukebox* j = Jukebox::Instance();
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->gameObject().name(), "Jukebox");
    EXPECT_TRUE(j->setUp);
    EXPECT_TRUE(Jukebox::IsInstantiated());
    EXPECT_EQ(Jukebox::Instance(), j);
    EXPECT_EQ(Jukebox::CreateInstance(), j);
    EXPECT_EQ(Jukebox::awakeValidlyCalls, 1);
    EXPECT_TRUE(Log::Contains(LogLevel::Info, "Create singleton object: Jukebox"));
    EXPECT_EQ(GameObject::Find("Jukebox"), &j->gameObject());
}

TEST_F(SingletonComponentTest, AComponentAlreadyInTheSceneIsTheInstance) {
    // Adding to an active object wakes the component immediately, so it holds the place before
    // Instance is first asked.
    Jukebox* placed = GameObject::Create("Speakers")->AddComponent<Jukebox>();
    EXPECT_EQ(Jukebox::Instance(), placed);
    EXPECT_FALSE(Log::Contains("Create singleton object"));
    EXPECT_EQ(Jukebox::awakeValidlyCalls, 1);
}

TEST_F(SingletonComponentTest, ADuplicateRemovesItselfWithoutSettingUp) {
    GameObject* first = GameObject::Create("First");
    GameObject* second = GameObject::Create("Second");
    Jukebox* a = first->AddComponent<Jukebox>();
    Jukebox* b = second->AddComponent<Jukebox>();
    EXPECT_TRUE(a->setUp);
    EXPECT_FALSE(b->setUp);
    EXPECT_EQ(Jukebox::awakeValidlyCalls, 1);
    EXPECT_FALSE(b->enabled());
    EXPECT_EQ(Jukebox::Instance(), a);
    host->RunFrame();
    // Only the component goes; its object stays.
    EXPECT_EQ(second->GetComponent<Jukebox>(), nullptr);
    EXPECT_EQ(GameObject::Find("Second"), second);
    // Another frame after the removal shows that the duplicate's teardown does not clear the first
    // component's claim.
    host->RunFrame();
    EXPECT_EQ(Jukebox::Instance(), a);
    EXPECT_EQ(Jukebox::awakeValidlyCalls, 1);
}

TEST_F(SingletonComponentTest, ADestroyedInstanceIsReplacedOnTheNextAccess) {
    Jukebox* old = Jukebox::Instance();
    engine::Destroy(&old->gameObject());
    host->RunFrame();
    EXPECT_FALSE(Jukebox::IsInstantiated());
    Jukebox* fresh = Jukebox::Instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->IsAlive());
    // One call for the old instance and one for its replacement.
    EXPECT_EQ(Jukebox::awakeValidlyCalls, 2);
}

TEST_F(SingletonComponentTest, OneThatCannotBeCreatedYieldsNothingWithAWarningAndAnError) {
    EXPECT_EQ(Unbuildable::Instance(), nullptr);
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "Can't find singleton object: Unbuildable"));
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "Can't create singleton object: Unbuildable"));
    EXPECT_FALSE(Unbuildable::IsInstantiated());
}

TEST_F(SingletonComponentTest, AMarkedSingletonSurvivesASceneLoadAndAnUnmarkedOneDoesNot) {
    engine::Resources::SetOverride("Scenes/Empty", R"({"type": "Scene", "objects": []})");
    Keeper* keeper = Keeper::Instance();
    Jukebox::Instance();
    // The loaded scene has no objects, so a component found afterwards must have come through from
    // before the load.
    ASSERT_TRUE(engine::World::Current().LoadScene("Scenes/Empty"));
    EXPECT_EQ(Keeper::Instance(), keeper);
    // Asked with IsInstantiated because Instance would create a new one and hide the loss.
    EXPECT_FALSE(Jukebox::IsInstantiated());
}

TEST_F(SingletonComponentTest, AResetForgetsTheInstance) {
    Jukebox::Instance();
    engine::testing::ResetProcessState();
    EXPECT_FALSE(Jukebox::IsInstantiated());
}

}  // namespace

namespace {

// Waking and enabling are recorded separately, since a duplicate leaving in the middle could upset
// either step for the components after it.
struct Neighbour : engine::Component {
    bool awoken = false;
    bool enabledOnce = false;
    void Awake() override { awoken = true; }
    void OnEnable() override { enabledOnce = true; }
};

TEST_F(SingletonComponentTest, ADuplicateWakingWithItsObjectLeavesTheOtherComponentsAwake) {
    Jukebox::Instance();
    GameObject* later = GameObject::Create("Later");
    // Components added to an inactive object do not wake yet, which puts both wake-ups into the
    // single SetActive(true) below.
    later->SetActive(false);
    later->AddComponent<Jukebox>();
    auto* neighbour = later->AddComponent<Neighbour>();
    later->SetActive(true);  // both wake now, the duplicate first
    EXPECT_TRUE(neighbour->awoken);
    EXPECT_TRUE(neighbour->enabledOnce);
    host->RunFrame();
    EXPECT_EQ(later->GetComponent<Jukebox>(), nullptr);
    EXPECT_EQ(later->GetComponent<Neighbour>(), neighbour);
    // The one call belongs to the Jukebox created first; the duplicate added none.
    EXPECT_EQ(Jukebox::awakeValidlyCalls, 1);
}

}  // namespace
