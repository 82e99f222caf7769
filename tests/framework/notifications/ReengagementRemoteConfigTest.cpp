// Where the re-engagement list comes from: the "reengagement" remote value when it is there
// and readable, else the authored default text.
#include <gtest/gtest.h>

#include "framework/notifications/ReengagementNotificationManager.h"
#include "platform/notifications/NotificationsSdks.h"
#include "tests/framework/remoteconfig/RemoteConfigTestBase.h"

namespace zk {
namespace {

using Manager = ReengagementNotificationManager;
using platform::TaskStatus;

// The body is pasted into the JSON as it is, so it must hold nothing that needs escaping. The one
// day delay makes the entry valid, so one notification is scheduled.
std::string One(const std::string& body) {
    return R"({"notifications":[{"title":"T","body":")" + body + R"(","delay":"1d"}]})";
}

struct Case {
    const char* name;
    bool development;
    Manager::Mode mode;
    TaskStatus fetch;
    std::optional<std::string> served;  // the "reengagement" value; nothing: not served
    const char* body;                   // the text scheduled
    // Zero means the manager must settle on the default text within Init, without asking the
    // server.
    size_t fetches;
};

// GoogleTest finds this by the argument's namespace and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ReengagementRemoteTest : public testing::RemoteConfigTest {
protected:
    void SetUp() override {
        RemoteConfigTest::SetUp();
        package = std::make_shared<platform::SimulatedNotifications>();
        platform::NotificationsSdks::SetLocal(package);
    }
    void TearDown() override {
        // The manager goes first, while what the base fixture set up still stands.
        manager.reset();
        RemoteConfigTest::TearDown();
    }
    std::shared_ptr<platform::SimulatedNotifications> package;
    std::unique_ptr<Manager> manager;
};

// The parameter is added in a class of its own so that the plain TEST_F at the end can share the
// fixture without one.
class ReengagementRemoteConfigTest : public ReengagementRemoteTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ReengagementRemoteConfigTest, TheListComesFromTheRemoteValueOrTheDefaultText) {
    const Case& c = GetParam();
    engine::Application::SetDevelopmentBuild(c.development);
    sim->result.status = c.fetch;
    // Not served and served empty are different cases: nullopt leaves the server values alone,
    // while "" puts an empty value under the key.
    if (c.served) sim->serverValues = {{Manager::ReengagementRemoteConfigKey, *c.served}};
    manager = Manager::Load();
    manager->defaultReengagementRemoteConfigJson = One("from the default");
    manager->modeInDevelopmentBuild = c.mode;
    manager->Init();
    // When a fetch is expected, nothing may be chosen until it has ended. Without one, analytics
    // is never started and the configuration must be there right after Init.
    if (c.fetches > 0) {
        EXPECT_EQ(manager->Config(), nullptr) << "chosen before the fetch ended";
        StartAnalytics();
        host->RunFrames(3);
    }
    EXPECT_EQ(sim->fetches.size(), c.fetches);
    ASSERT_NE(manager->Config(), nullptr);
    // The expected text also tells which source must have won. The served value is read only for
    // rows that expect it, and those have one.
    const bool remote = std::string(c.body) == "from remote";
    EXPECT_EQ(manager->Config()->ConfigKey(), remote ? Manager::ReengagementRemoteConfigKey : "");
    EXPECT_EQ(manager->Config()->Json(), remote ? *c.served : manager->defaultReengagementRemoteConfigJson);

    // Pausing the application is what schedules the list, so the text that arrives shows which
    // list is in use.
    ApplicationStatusDetector::Instance()->OnApplicationPause(true);
    ASSERT_EQ(package->Scheduled().size(), 1u);
    EXPECT_EQ(package->Scheduled()[0].text, c.body);
}

// Also served in rows that expect the default text, such as FetchFaulted: there the value exists
// and must still be passed over.
const std::string Remote = One("from remote");

// The last argument turns the case name into part of the test name, so names must be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Sources, ReengagementRemoteConfigTest,
    ::testing::Values(
        Case{"Served", false, Manager::Mode::DefaultJson, TaskStatus::RanToCompletion, Remote, "from remote", 1},
        Case{"ServedToADevelopmentBuildInRemoteMode", true, Manager::Mode::RemoteConfig, TaskStatus::RanToCompletion,
             Remote, "from remote", 1},
        Case{"DevelopmentBuildInDefaultMode", true, Manager::Mode::DefaultJson, TaskStatus::RanToCompletion, Remote,
             "from the default", 0},
        Case{"NotServed", false, Manager::Mode::DefaultJson, TaskStatus::RanToCompletion, std::nullopt,
             "from the default", 1},
        Case{"Empty", false, Manager::Mode::DefaultJson, TaskStatus::RanToCompletion, "", "from the default", 1},
        Case{"NotJson", false, Manager::Mode::DefaultJson, TaskStatus::RanToCompletion, "{notifications:",
             "from the default", 1},
        Case{"WrongShape", false, Manager::Mode::DefaultJson, TaskStatus::RanToCompletion,
             R"({"notifications":"soon"})", "from the default", 1},
        Case{"FetchFaulted", false, Manager::Mode::DefaultJson, TaskStatus::Faulted, Remote, "from the default", 1}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A second load while the first still waits for its fetch: only the second one's answer
// is kept, so the list is scheduled once.
TEST_F(ReengagementRemoteTest, OnlyTheLatestLoadKeepsItsAnswer) {
    engine::Application::SetDevelopmentBuild(false);
    sim->serverValues = {{Manager::ReengagementRemoteConfigKey, Remote}};
    manager = Manager::Load();
    manager->defaultReengagementRemoteConfigJson = One("from the default");
    manager->Init();
    // Starts the second load before analytics runs, so both are waiting at once. Both fetches do
    // go out, hence the 2 below, but if both answers were kept the pause would schedule 2
    // notifications.
    manager->LoadReengagementNotifications();
    StartAnalytics();
    host->RunFrames(3);
    EXPECT_EQ(sim->fetches.size(), 2u);
    ApplicationStatusDetector::Instance()->OnApplicationPause(true);
    EXPECT_EQ(package->Scheduled().size(), 1u);
}

}  // namespace
}  // namespace zk
