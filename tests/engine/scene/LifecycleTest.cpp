/*
 * Drives game objects through creation, activation, frames and destruction, and compares the
 * callbacks that ran with an expected list. A recording component appends each call to a vector
 * owned by the fixture, which it reaches through a file-wide pointer set for the length of a test.
 * Tests clear that vector once the setup calls are of no interest, then run frames with a chosen
 * delta to decide whether a physics step falls inside them. The remaining tests check object
 * lookups and world poses directly, without the recorded calls.
 */
#include <string>
#include <vector>

#include "engine/content/Template.h"
#include "tests/support/EngineTest.h"

using namespace engine;

namespace {

// Borrowed pointer to the running test's list. While it is null, probes drop their notes, so a
// probe may outlive the fixture's interest in it.
std::vector<std::string>* journal = nullptr;

// Records every lifecycle call as "<label>.<call>".
class Probe : public Component {
public:
    std::string label = "probe";
    // Filled from a path in the template text, so it shows whether references were resolved during
    // instantiation.
    GameObject* peer = nullptr;
    static void Reflect(TypeTable<Probe>& t) {
        t.Field("label", &Probe::label);
        t.Field("peer", &Probe::peer);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    // The label is read at the moment of the call. A probe that wakes before its label is assigned
    // is therefore recorded as "probe.Awake".
    void Note(const char* what) {
        if (journal) journal->push_back(label + "." + what);
    }
};

class LifecycleTest : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Registered by type so that template text can name "Probe" as a component.
        ComponentRegistry::Register<Probe>();
        journal = &calls;
    }
    void TearDown() override {
        // The base teardown goes first, while the list is still connected, so callbacks it may
        // trigger have a live vector to write to. The pointer is cleared afterwards because the
        // vector dies with the fixture.
        EngineTest::TearDown();
        journal = nullptr;
    }
    std::vector<std::string> calls;
};

TEST_F(LifecycleTest, OneFrameRunsCallbacksInLoopOrder) {
    GameObject* go = GameObject::Create("A");
    go->AddComponent<Probe>()->label = "a";
    // Awake and OnEnable already ran inside AddComponent (label was set after).
    calls.clear();
    host->SetFrameDelta(0.02);  // exactly one physics step per frame
    host->RunFrame();
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    calls.clear();
    host->RunFrame();
    // Start is absent from the second frame: it runs once, ahead of the first physics step and
    // update.
    EXPECT_EQ(calls, (std::vector<std::string>{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, TemplateInstantiationWakesWholeTreeAfterReferencesResolve) {
    // Both peer paths are taken from the template's root, not from the object that holds the
    // component. That is why "." on the child yields the root, as the checks on the two peers
    // confirm.
    Resources::SetOverride("T/Pair", R"({
        "name": "Root",
        "components": [{"type": "Probe", "label": "root", "peer": "Child"}],
        "children": [{"name": "Child", "components": [{"type": "Probe", "label": "child", "peer": "."}]}]
    })");
    const Template* t = Resources::Load<Template>("T/Pair");
    ASSERT_NE(t, nullptr);
    GameObject* root = Instantiate(*t);
    ASSERT_NE(root, nullptr);
    // Both objects exist and are wired before anyone wakes: tree order, Awake then OnEnable.
    EXPECT_EQ(calls, (std::vector<std::string>{"root.Awake", "root.OnEnable", "child.Awake", "child.OnEnable"}));
    auto* rp = root->GetComponent<Probe>();
    auto* cp = root->transform().Find("Child")->gameObject().GetComponent<Probe>();
    EXPECT_EQ(rp->peer, &cp->gameObject());
    EXPECT_EQ(cp->peer, root);
    calls.clear();
    host->SetFrameDelta(0.01);  // no physics step on the first frame
    host->RunFrame();
    EXPECT_EQ(calls, (std::vector<std::string>{"root.Start", "child.Start", "root.Update", "child.Update",
                                             "root.LateUpdate", "child.LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveObjectWakesWhenActivated) {
    GameObject* go = GameObject::Create("A");
    go->SetActive(false);
    // Waking is put off while the object is inactive, so the label is already set when Awake runs
    // and the record reads "a.Awake" rather than "probe.Awake".
    go->AddComponent<Probe>()->label = "a";
    host->RunFrame();
    EXPECT_TRUE(calls.empty());
    go->SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    go->SetActive(false);
    EXPECT_EQ(calls.back(), "a.OnDisable");
}

TEST_F(LifecycleTest, DestroyIsDeferredToFrameEndAndImmediateActsAtOnce) {
    GameObject* a = GameObject::Create("A");
    a->SetTag("Stage");
    a->AddComponent<Probe>()->label = "a";
    Destroy(a);
    EXPECT_EQ(GameObject::FindWithTag("Stage"), a);  // still there until the frame ends
    host->RunFrame();
    EXPECT_EQ(GameObject::FindWithTag("Stage"), nullptr);
    EXPECT_EQ(calls.back(), "a.OnDestroy");

    GameObject* b = GameObject::Create("B");
    b->SetTag("Stage");
    // A weak reference lets the test ask about the object after its destruction without touching
    // the raw pointer, which no longer points to anything.
    WeakRef<GameObject> weakB = b;
    DestroyImmediate(b);
    EXPECT_FALSE(weakB);
    GameObject* c = GameObject::Create("C");
    c->SetTag("Stage");
    // The list must hold the new object alone: neither the object destroyed at the frame's end nor
    // the one destroyed at once may linger in the tag lookup.
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("Stage"), std::vector<GameObject*>{c});
}

TEST_F(LifecycleTest, ImmediateDestroyInsideUpdateIsSafe) {
    // A component that destroys its own object during Update (a stage rebuilt by a button).
    struct SelfDestroy : Component {
        void Update() override { DestroyImmediate(&gameObject()); }
    };
    GameObject* a = GameObject::Create("A");
    // Added before the probe, so its update comes first and the object is gone before the probe's
    // turn. The probe must then get OnDestroy exactly once and no Update, even though the frame's
    // update pass was already under way.
    a->AddComponent<SelfDestroy>();
    a->AddComponent<Probe>()->label = "a";
    host->RunFrames(3);
    EXPECT_EQ(GameObject::Find("A"), nullptr);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a.OnDestroy"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a.Update"), 0);
}

TEST_F(LifecycleTest, ExceptionsInCallbacksAreLoggedAndTheLoopGoesOn) {
    struct Thrower : Component {
        void Update() override { throw std::runtime_error("boom"); }
    };
    // The throwing object is created before the probe's object. Two recorded updates in two frames
    // show that the exception stops neither the rest of the pass nor the next frame.
    GameObject::Create("T")->AddComponent<Thrower>();
    GameObject::Create("A")->AddComponent<Probe>()->label = "a";
    host->RunFrames(2);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "boom"));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a.Update"), 2);
}

TEST_F(LifecycleTest, LookupsByNameTagAndChildPath) {
    GameObject* stage = GameObject::Create("Stage");
    GameObject* solver = GameObject::Create("Rope Solver", &stage->transform());
    GameObject* end = GameObject::Create("End", &solver->transform());
    end->SetTag("Handle");
    EXPECT_EQ(GameObject::Find("End"), end);
    EXPECT_EQ(stage->transform().Find("Rope Solver/End"), &end->transform());
    // Only the middle object is switched off, yet the object below it disappears from the name and
    // tag lookups, since an inactive ancestor makes it inactive too. The path lookup through the
    // transform still finds it.
    solver->SetActive(false);
    EXPECT_EQ(GameObject::Find("End"), nullptr);  // lookups see active objects only
    EXPECT_EQ(stage->transform().Find("Rope Solver/End"), &end->transform());
    EXPECT_EQ(GameObject::FindWithTag("Handle"), nullptr);
}

TEST_F(LifecycleTest, WorldPoseFollowsParentChain) {
    GameObject* p = GameObject::Create("P");
    p->transform().SetLocalPosition({1, 0, 0});
    p->transform().SetLocalRotation(Quat::Euler(0, 90, 0));
    p->transform().SetLocalScale({2, 2, 2});
    GameObject* c = GameObject::Create("C", &p->transform());
    c->transform().SetLocalPosition({0, 0, 1});
    Vec3 w = c->transform().position();
    // Worked through: the child's offset (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0),
    // and added to the parent's (1, 0, 0), which gives (3, 0, 0).
    EXPECT_NEAR(w.x, 3, 1e-5);  // forward (z) turned 90 degrees about y is +x, scaled by 2
    EXPECT_NEAR(w.y, 0, 1e-5);
    EXPECT_NEAR(w.z, 0, 1e-5);
    // The second argument keeps the world pose. With no parent left to supply the scale of 2, the
    // child's own local scale has to become 2.
    c->transform().SetParent(nullptr, true);
    EXPECT_NEAR(c->transform().position().x, 3, 1e-5);
    EXPECT_NEAR(c->transform().localScale().x, 2, 1e-5);
}

}  // namespace

namespace {
TEST_F(LifecycleTest, AComponentDestroyingItselfInAwakeLeavesItsNeighboursAwake) {
    struct Quitter : Component {
        void Awake() override { DestroyImmediate(this); }
    };
    GameObject* go = GameObject::Create("A");
    // Kept inactive until both components are attached, so that one activation wakes them together
    // and the first removes itself from the component list in the middle of that walk. The
    // neighbour after it must not be skipped.
    go->SetActive(false);
    go->AddComponent<Quitter>();
    go->AddComponent<Probe>()->label = "b";
    go->SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"b.Awake", "b.OnEnable"}));
    EXPECT_EQ(go->GetComponent<Quitter>(), nullptr);
}
}  // namespace
