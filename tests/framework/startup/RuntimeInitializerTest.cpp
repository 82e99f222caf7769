// The start-up sequence: its order, the optional steps, and a step that fails.
#include "framework/achievements/AchievementManager.h"
#include "framework/startup/RuntimeInitializer.h"
#include "framework/crosspromotion/CrossPromotionAdManager.h"
#include "framework/notifications/ReengagementNotificationManager.h"
#include "framework/user/UserDataManager.h"
#include "tests/framework/ads/AdsTestBase.h"

namespace zk::testing {
namespace {

// Notes in Awake how many login days were counted by then. The value is static so that the test
// can read it without finding the component, and -1 means Awake never ran.
class LoginProbe : public engine::Component {
public:
    static void Reflect(engine::TypeTable<LoginProbe>&) {}
    void Awake() override { seenLoginDays = UserDataManager::Instance().GetTotalLoginDays(); }
    inline static int seenLoginDays = -1;
};

class RuntimeInitializerTest : public AdsTest {
protected:
    static std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (auto& s : RuntimeInitializer::Steps()) out.push_back(s.name);
        return out;
    }
};

// The middle step throws. Its exception must be caught around that step alone, so that Login still
// runs, and the log must carry both the step's name and the exception's text.
TEST_F(RuntimeInitializerTest, AFailingStepIsLoggedByNameAndTheLaterStepsStillRun) {
    std::vector<std::string> ran;
    RuntimeInitializer::Run({{"First", [&] { ran.push_back("First"); }},
                             {"Consent", [&] { throw std::runtime_error("the plugin is gone"); }},
                             {"Login", [&] { ran.push_back("Login"); }}});
    EXPECT_EQ(ran, (std::vector<std::string>{"First", "Login"}));
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "start-up step Consent: the plugin is gone"));
}

TEST_F(RuntimeInitializerTest, ConsentComesFirstAndTheLaunchIsCountedLast) {
    auto names = Names();
    // Stops the test here if the list is too short, because front and back of an empty vector are
    // undefined.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names.front(), "ConsentManager");
    EXPECT_EQ(names.back(), "UserDataManager.Login");
}

TEST_F(RuntimeInitializerTest, AMissingOptionalAssetSkipsItsStepAndCreatesNothing) {
    // An empty override hides the asset, as if it had not been shipped.
    engine::Resources::SetOverride("Settings/CrossPromotionAdManager", std::nullopt);
    DecidedConsent();
    RuntimeInitializer::InitializeBeforeSceneLoad();
    EXPECT_TRUE(ConsentManager::Instance().IsInitialized() || ConsentManager::Instance().IsInitializing());
    // Asks whether an instance exists instead of fetching one. The extra parentheses keep the
    // comma between the template arguments from splitting the macro's argument.
    EXPECT_FALSE((engine::ProcessInstance<CrossPromotionAdManager, SettingsObject<CrossPromotionAdManager>>::Exists()));
    // The login is the last step, so a count of one shows that the sequence went on past the
    // skipped step.
    EXPECT_EQ(UserDataManager::Instance().GetTotalLoginDays(), 1);
}

TEST_F(RuntimeInitializerTest, EveryStepRunsWithItsAssetAndTheNextDaysLaunchUnlocksTheLoginAchievement) {
    // Stands in for a new process: everything is reset, then the types, platform and simulations
    // are set up again. The clock is set before the start-up steps because the login counts by its
    // day.
    auto launch = [&](const engine::LocalDate& day) {
        // Drained while the objects of the previous launch still exist, before the reset and
        // before max is replaced.
        if (max) max->Drain();
        engine::ResetRegistry::ResetAll();
        RegisterTypes();
        engine::Application::SetPlatform(engine::RuntimePlatform::Android);
        max = std::make_shared<platform::SimulatedMaxSdk>();
        platform::AdsSdks::SetMax(max);
        plugin = std::make_shared<platform::SimulatedConsentPlugin>();
        platform::ConsentSdks::SetPlugin(plugin);
        Settings(kAdSettings);
        engine::Clock::SetFake(engine::Clock::FromLocal(day));
        RuntimeInitializer::InitializeBeforeSceneLoad();
    };
    DecidedConsent();
    launch({2026, 3, 9, 10, 0, 0});
    EXPECT_NE(ReengagementNotificationManager::FindInstance(), nullptr);
    EXPECT_NE(CrossPromotionAdManager::FindInstance(), nullptr);
    ASSERT_NE(AchievementManager::FindInstance(), nullptr);
    auto loginDays = AchievementManager::Instance().Find("TotalLoginDays_GTE_2");
    ASSERT_NE(loginDays, nullptr) << "the authored list has the two-day achievement";
    EXPECT_FALSE(loginDays->IsUnlocked());
    // The second launch resets everything in memory, so the first day has to be stored for the
    // count to reach two.
    engine::PlayerPrefs::Save();

    // Only 23 hours after the first launch, but on the next calendar day: days are counted by
    // date, not by elapsed time.
    launch({2026, 3, 10, 9, 0, 0});
    EXPECT_EQ(UserDataManager::Instance().GetTotalLoginDays(), 2);
    // Looked up again because the earlier pointer belongs to the manager of the first launch.
    loginDays = AchievementManager::Instance().Find("TotalLoginDays_GTE_2");
    ASSERT_NE(loginDays, nullptr);
    EXPECT_TRUE(loginDays->IsUnlocked()) << "the login's own check sees the second day";
    const auto& stored = AchievementManager::Instance().Data().UnlockedAchievementKeys;
    // The key must also be in the manager's data, not just reported as unlocked by the
    // achievement.
    EXPECT_NE(std::find(stored.begin(), stored.end(), "TotalLoginDays_GTE_2"), stored.end());
}

TEST_F(RuntimeInitializerTest, TheFirstComponentOfTheFirstSceneSeesTheLaunchCounted) {
    DecidedConsent();
    engine::ComponentRegistry::Register<LoginProbe>();
    engine::Resources::SetOverride("Test/ProbeScene",
                                   R"({"type": "Scene", "objects": [{"name": "Probe", "components": [{"type": "LoginProbe"}]}]})");
    // Only registers the start-up sequence; loading the scene below is what sets it off.
    RuntimeInitializer::Register();
    // A static keeps its value between runs in one process, so an earlier result is cleared first.
    LoginProbe::seenLoginDays = -1;
    ASSERT_TRUE(host->LoadScene("Test/ProbeScene"));
    // One rather than zero shows that the login step had finished before the scene's first Awake.
    EXPECT_EQ(LoginProbe::seenLoginDays, 1);
}

}  // namespace
}  // namespace zk::testing
