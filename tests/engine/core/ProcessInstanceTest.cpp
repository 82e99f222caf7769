#include "engine/core/ProcessInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Reset.h"
#include "tests/support/EngineTest.h"

namespace engine::testing_process_instance {

// Records the order in which instances are destroyed.
std::vector<std::string>& Destroyed() {
    static std::vector<std::string> d;
    return d;
}
struct Tracked {
    std::string name;
    explicit Tracked(std::string n = "default") : name(std::move(n)) {}
    // Temporaries and copies would record a name too, so the tests build each Tracked in place
    // with make_unique.
    ~Tracked() { Destroyed().push_back(name); }
};
struct First {};
struct Second {};
struct Third {};

}  // namespace engine::testing_process_instance

namespace {
struct LocalOwner {};
}  // namespace

namespace engine::testing_process_instance {

class ProcessInstanceTest : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        // Clearing comes after the base set-up, so a name recorded during it is dropped as well.
        EngineTest::SetUp();
        Destroyed().clear();
    }
};

TEST_F(ProcessInstanceTest, CreatedOnceOnFirstUseAndFindNeverCreates) {
    using Slot = ProcessInstance<Tracked, First>;
    EXPECT_EQ(Slot::Find(), nullptr);
    EXPECT_FALSE(Slot::Exists());
    int made = 0;
    auto make = [&] {
        ++made;
        return std::make_unique<Tracked>("first");
    };
    Tracked& a = Slot::Get(make);
    Tracked& b = Slot::Get(make);
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(Slot::Find(), &a);
}

TEST_F(ProcessInstanceTest, ResetDestroysInReverseOrderOfCreationAndNextUseMakesANewOne) {
    ProcessInstance<Tracked, First>::Get([] { return std::make_unique<Tracked>("first"); });
    ProcessInstance<Tracked, Second>::Get([] { return std::make_unique<Tracked>("second"); });
    ProcessInstance<Tracked, Third>::Get([] { return std::make_unique<Tracked>("third"); });
    ResetRegistry::ResetAll();
    EXPECT_EQ(Destroyed(), (std::vector<std::string>{"third", "second", "first"}));
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's own arguments.
    EXPECT_EQ((ProcessInstance<Tracked, First>::Find()), nullptr);

    // The registry forgot its entries when it ran them: a new instance registers again.
    ProcessInstance<Tracked, First>::Get([] { return std::make_unique<Tracked>("again"); });
    // Drops the three names from the first reset, so the list then shows what the second reset
    // destroyed and nothing else.
    Destroyed().clear();
    ResetRegistry::ResetAll();
    EXPECT_EQ(Destroyed(), (std::vector<std::string>{"again"}));
}

TEST_F(ProcessInstanceTest, InstallReplacesTheInstanceAndResetStillReachesIt) {
    using Slot = ProcessInstance<Tracked, Second>;
    Slot::Get([] { return std::make_unique<Tracked>("made"); });
    Tracked& installed = Slot::Install(std::make_unique<Tracked>("installed"));
    EXPECT_EQ(Destroyed(), (std::vector<std::string>{"made"}));
    // No factory is passed: the slot is already filled, so Get has only to return the installed
    // object.
    EXPECT_EQ(&Slot::Get(), &installed);
    ResetRegistry::ResetAll();
    EXPECT_EQ(Destroyed(), (std::vector<std::string>{"made", "installed"}));
}

TEST_F(ProcessInstanceTest, ADestructorSeesTheSlotEmpty) {
    struct AsksOnDestruction {
        bool* sawEmpty;
        // Looks up its own slot while being destroyed, so the slot has to be emptied before the
        // object is deleted; otherwise code reached from a destructor could be handed a
        // half-destroyed instance.
        ~AsksOnDestruction() { *sawEmpty = ProcessInstance<AsksOnDestruction, Third>::Find() == nullptr; }
    };
    bool sawEmpty = false;
    // The temporary given to make_unique runs this destructor as well and sets the flag, but the
    // reset below writes it again, and that last value is the one checked.
    ProcessInstance<AsksOnDestruction, Third>::Get(
        [&] { return std::make_unique<AsksOnDestruction>(AsksOnDestruction{&sawEmpty}); });
    ResetRegistry::ResetAll();
    EXPECT_TRUE(sawEmpty);
}

// One owner keeping values of two types: each is reset, neither replaces the other's entry.
TEST_F(ProcessInstanceTest, AnOwnerWithTwoValueTypesHasBothReset) {
    struct Flag {
        bool on = false;
    };
    ProcessInstance<Tracked, First>::Get([] { return std::make_unique<Tracked>("tracked"); });
    ProcessInstance<Flag, First>::Get().on = true;
    ResetRegistry::ResetAll();
    EXPECT_EQ(Destroyed(), (std::vector<std::string>{"tracked"}));
    EXPECT_EQ((ProcessInstance<Tracked, First>::Find()), nullptr);
    EXPECT_EQ((ProcessInstance<Flag, First>::Find()), nullptr);
}

// A destructor that asks for an instance already reset makes a new one while the resets run;
// the same ResetAll destroys that one too, so nothing is carried into the next state.
TEST_F(ProcessInstanceTest, AnInstanceMadeDuringTheResetsIsResetToo) {
    struct Reviver {
        ~Reviver() { ProcessInstance<Tracked, First>::Get([] { return std::make_unique<Tracked>("revived"); }); }
    };
    ProcessInstance<Reviver, Second>::Get();
    ProcessInstance<Tracked, First>::Get([] { return std::make_unique<Tracked>("first"); });
    ResetRegistry::ResetAll();
    EXPECT_EQ(Destroyed(), (std::vector<std::string>{"first", "revived"}));
    EXPECT_EQ((ProcessInstance<Tracked, First>::Find()), nullptr);
}

// A thread inside the instance through a lease: the reset takes the instance out of the slot
// at once but destroys it only when the lease ends; a lease begun after that makes a new one.
TEST_F(ProcessInstanceTest, AResetWaitsForALeaseHeldOnAnotherThread) {
    struct Counted {
        std::atomic<bool>* destroyed = nullptr;
        int uses = 0;
        ~Counted() { destroyed->store(true); }
    };
    auto making = [](std::atomic<bool>& destroyed) {
        return [&destroyed] {
            auto c = std::make_unique<Counted>();
            c->destroyed = &destroyed;
            return c;
        };
    };
    using Slot = ProcessInstance<Counted, Third>;
    std::atomic<bool> firstDestroyed{false}, secondDestroyed{false};
    Slot::Get(making(firstDestroyed));
    std::atomic<bool> leased{false};
    bool aliveWhileLeased = false, newOneMade = false;
    std::thread worker([&] {
        auto lease = Slot::Use(making(secondDestroyed));
        leased = true;
        while (Slot::Find() != nullptr) std::this_thread::yield();  // the reset has begun
        ++lease->uses;  // still the first instance, still alive
        aliveWhileLeased = !firstDestroyed.load();
        auto again = Slot::Use(making(secondDestroyed));
        newOneMade = &*again != &*lease;
    });
    while (!leased) std::this_thread::yield();
    std::thread resetter([] { Slot::Reset(); });
    resetter.join();
    worker.join();
    EXPECT_TRUE(aliveWhileLeased);
    EXPECT_TRUE(newOneMade);
    EXPECT_TRUE(firstDestroyed.load());
    EXPECT_FALSE(secondDestroyed.load());
    ResetRegistry::ResetAll();
    EXPECT_TRUE(secondDestroyed.load());
}

// An installed interface: the default is made once, on first use; an installed one replaces
// it (and is released); installing nothing brings the default back; a reset forgets both.
TEST_F(ProcessInstanceTest, AnInstalledInterfaceFallsBackToItsDefault) {
    struct Service {
        virtual ~Service() = default;
        virtual std::string Name() const = 0;
    };
    struct Named : Service {
        std::string name;
        explicit Named(std::string n) : name(std::move(n)) {}
        ~Named() override { Destroyed().push_back(name); }
        std::string Name() const override { return name; }
    };
    int made = 0;
    auto makeDefault = [&] {
        ++made;
        return std::make_shared<Named>("default");
    };
    using Slot = Installed<Service>;
    EXPECT_EQ(Slot::Find(), nullptr);
    EXPECT_EQ(Slot::Get(makeDefault).Name(), "default");
    EXPECT_EQ(Slot::Get(makeDefault).Name(), "default");
    EXPECT_EQ(made, 1);
    // The test keeps its own reference, so this object outlives its removal from the slot; that is
    // why "installed" is absent from the final list.
    auto test = std::make_shared<Named>("installed");
    Slot::Install(test);
    EXPECT_EQ(Destroyed(), (std::vector<std::string>{"default"}));
    EXPECT_EQ(&Slot::Get(makeDefault), test.get());
    EXPECT_EQ(Slot::Shared(makeDefault), test);
    Slot::Install(nullptr);
    EXPECT_EQ(Slot::Find(), nullptr);
    EXPECT_EQ(Slot::Get(makeDefault).Name(), "default");
    EXPECT_EQ(made, 2);
    ResetRegistry::ResetAll();
    EXPECT_EQ(Slot::Find(), nullptr);
    // The first "default" was released when the other service was installed, the second by the
    // reset.
    EXPECT_EQ(Destroyed(), (std::vector<std::string>{"default", "default"}));
}

TEST_F(ProcessInstanceTest, TheKeyIsTheOwnersQualifiedName) {
    EXPECT_EQ((ProcessInstance<Tracked, First>::Key()), "engine::testing_process_instance::First");
    // An anonymous namespace's owner is told apart by its slot, so two files never share a key.
    EXPECT_NE((ProcessInstance<int, LocalOwner>::Key()), (ProcessInstance<long, LocalOwner>::Key()));
}

}  // namespace engine::testing_process_instance
