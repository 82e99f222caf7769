// A first launch in a privacy-sensitive region and the launches after it, end to end: the
// consent dialog, ads, analytics and remote configuration starting after "accept", a stage
// cleared by its replay, "next" through the interstitial, and what is left on disk. The
// MAX SDK is simulated and answers from its own thread; analytics are the desktop
// stand-ins writing JSON Lines; remote configuration comes from a real HTTPS server on
// 127.0.0.1.
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine/core/Files.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/host/ProcessState.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UITypes.h"
#include "framework/ads/AdManager.h"
#include "framework/analytics/AnalyticsAdapter.h"
#include "framework/consent/ConsentDialog.h"
#include "framework/consent/ConsentEvents.h"
#include "framework/consent/ConsentManager.h"
#include "framework/startup/FrameworkTypes.h"
#include "framework/startup/RuntimeInitializer.h"
#include "framework/remoteconfig/RemoteConfigManager.h"
#include "framework/user/UserDataManager.h"
#include "game/app/Replay.h"
#include "game/screens/ResultDisplay.h"
#include "game/screens/SettingsScreen.h"
#include "game/stage/StageManager.h"
#include "platform/ads/SimulatedMaxSdk.h"
#include "platform/consent/ConsentPlugin.h"
#include "platform/http/HttpClient.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/TestHttpServer.h"

namespace game {
namespace {

namespace fs = std::filesystem;

class LaunchFlowTest : public testing::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        server = std::make_unique<engine::testing::TestHttpServer>(dataDir);
        server->server().Get("/config.json", [this](const httplib::Request&, httplib::Response& res) {
            ++configRequests;
            res.set_content(R"({"greeting": "hello from the server", "lives": 7})", "application/json");
        });
        server->Start();
        Launch();
    }
    void TearDown() override {
        if (max) max->Drain();
        GameTest::TearDown();
        max.reset();
        server.reset();
    }
    // A launch of the release build on a phone in Germany: the process state is new, the
    // data folder is the one the last launch left.
    void Launch(std::optional<engine::LocalDate> day = std::nullopt) {
        // The last launch quits as the game does: the quit handlers save, the writer drains.
        if (host) host->Quit();
        engine::SaveQueue::Flush();
        if (max) max->Drain();
        host.reset();
        engine::ResetProcessState();
        if (day) engine::Clock::SetFake(engine::Clock::FromLocal(*day));
        RegisterGameTypes();
        engine::RegisterRenderTypes();
        engine::RegisterUITypes();
        zk::RegisterFrameworkTypes();
        engine::Application::SetPlatform(engine::RuntimePlatform::Android);
        engine::Application::SetDevelopmentBuild(false);
        engine::Application::SetPersistentDataPath(dataDir.string());
        max = std::make_shared<platform::SimulatedMaxSdk>();
        auto s = max->GetScript();
        s.consentDialogState = platform::MaxConsentDialogState::Applies;
        max->SetScript(s);
        platform::AdsSdks::SetMax(max);
        platform::DeviceRegion::SetOverride("DE");
        platform::HttpClient::SetCaFile(server->caFile);
        engine::Resources::SetOverride("Settings/AdManager", R"({"mediationType": 10,
            "maxAdIdsForAndroid": {"Type": 10, "Platform": 2, "BannerId": "b", "InterstitialId": "i", "RewardedVideoId": "r"}})");
        engine::Resources::SetOverride("Settings/RemoteConfigManager",
                                       R"({"isABTesting": true, "configUrl": ")" + server->Url("/config.json") + R"("})");
        zk::RuntimeInitializer::Register();
        host = std::make_unique<engine::HeadlessHost>();
        ASSERT_TRUE(host->LoadScene("Scenes/Game"));
    }
    void Pump(double seconds = 0) {
        max->Advance(seconds);
        host->RunFrame();
    }
    // Waits for work on other threads (the HTTP worker) with frames in between; the bound
    // only keeps a broken build from hanging the suite.
    bool PumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 3000 && !done(); ++i) {
            Pump(0.02);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    std::string Jsonl(const std::string& service) {
        return engine::ReadFile(dataDir / "analytics" / (service + ".jsonl")).value_or("");
    }

    std::unique_ptr<engine::testing::TestHttpServer> server;
    std::atomic<int> configRequests{0};
    std::shared_ptr<platform::SimulatedMaxSdk> max;
};

TEST_F(LaunchFlowTest, FirstLaunchAsksThenStartsEverythingAndASecondLaunchDoesNotAskAgain) {
    auto& consent = zk::ConsentManager::Instance();
    zk::ConsentDialog* dialog = consent.Dialog();
    ASSERT_NE(dialog, nullptr) << "Germany asks before anything starts";
    EXPECT_FALSE(zk::AdManager::Instance().IsInitedAdMediation());
    EXPECT_EQ(configRequests, 0);
    EXPECT_EQ(zk::UserDataManager::Instance().GetTotalLoginDays(), 1) << "the launch is counted while the dialog waits";

    host->Click(engine::testing::ScreenCentreOf(&dialog->AcceptButton()->gameObject()));
    ASSERT_TRUE(PumpUntil([&] { return zk::AdManager::Instance().IsInitedAdUnits(); }));
    ASSERT_TRUE(PumpUntil([&] { return zk::RemoteConfigManager::Instance().GetString("greeting", "") ==
                                        "hello from the server"; }));
    EXPECT_EQ(configRequests, 1);
    EXPECT_EQ(zk::RemoteConfigManager::Instance().GetInt("lives", 3), 7);
    ASSERT_TRUE(PumpUntil([&] { return zk::AdManager::Instance().IsInterstitialLoaded(); }));

    std::string error;
    auto replay = LoadReplayFile(testing::ReplayDir() / "stage01.json", &error);
    ASSERT_TRUE(replay) << error;
    ReplayOutcome r = PlayReplayHeadless(*host, *replay, 1);
    ASSERT_EQ(r.state, 1) << "stage 1 is cleared";
    auto* display = engine::GameObject::FindObjectOfType<ResultDisplay>();
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return display->panelShown(); }));
    host->Click(engine::testing::ScreenCentreOf(FindDescendant(display->transform(), "NextButton")));
    Pump();
    auto* stages = engine::GameObject::FindObjectOfType<StageManager>();
    ASSERT_TRUE(zk::AdManager::Instance().Mediation()->IsInterstitialShown());
    EXPECT_EQ(stages->current, 1) << "the next stage waits for the ad";
    max->CloseAd();
    Pump();
    EXPECT_EQ(stages->current, 2);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Level"), 2);

    // What the launch left: every analytics service's log, the records.
    for (const char* service : {"firebase", "facebook", "tenjin", "engine"}) {
        SCOPED_TRACE(service);
        EXPECT_FALSE(Jsonl(service).empty());
    }
    EXPECT_NE(Jsonl("firebase").find("stage_end"), std::string::npos);
    EXPECT_NE(Jsonl("firebase").find("ad_interstitial_end"), std::string::npos);
    EXPECT_NE(Jsonl("facebook").find("\"operation\":\"Init\""), std::string::npos) << Jsonl("facebook");
    EXPECT_TRUE(fs::exists(dataDir / "ObjectStorage"));
    EXPECT_TRUE(fs::exists(dataDir / "remote-config-cache.json"));

    // The second launch on the same day: no dialog, consent already counts, one login day.
    Launch();
    EXPECT_EQ(zk::ConsentManager::Instance().Dialog(), nullptr);
    EXPECT_TRUE(zk::ConsentManager::Instance().IsDecided());
    EXPECT_EQ(zk::UserDataManager::Instance().GetTotalLoginDays(), 1);
    ASSERT_TRUE(PumpUntil([&] { return zk::AdManager::Instance().IsInitedAdUnits(); }));
    EXPECT_EQ(engine::GameObject::FindObjectOfType<StageManager>()->current, 2);
    // The configuration fetched earlier today answers from the cache: no second request.
    ASSERT_TRUE(PumpUntil([&] { return zk::RemoteConfigManager::Instance().GetString("greeting", "") ==
                                        "hello from the server"; }));
    EXPECT_EQ(configRequests, 1);

    // The next day counts once more.
    Launch(engine::LocalDate{2026, 1, 16, 9, 0, 0});
    EXPECT_EQ(zk::UserDataManager::Instance().GetTotalLoginDays(), 2);
    EXPECT_EQ(zk::UserDataManager::Instance().GetContinuousLoginDays(), 2);
}

// A refusal at the first launch, changed later from the settings screen: analytics is
// activated once with false, then once with true, and only then do events reach a service.
TEST_F(LaunchFlowTest, DeclineThenPrivacyChoicesFromTheSettingsScreenAndAccept) {
    std::vector<bool> activated;
    auto heard = zk::ConsentEvents::Get().decided.Connect([&](bool allowed) { activated.push_back(allowed); });
    auto& consent = zk::ConsentManager::Instance();
    zk::ConsentDialog* dialog = consent.Dialog();
    ASSERT_NE(dialog, nullptr);
    host->Click(engine::testing::ScreenCentreOf(&dialog->DeclineButton()->gameObject()));
    ASSERT_TRUE(PumpUntil([&] { return zk::AdManager::Instance().IsInitedAdUnits(); })) << "ads run without consent";
    EXPECT_EQ(activated, (std::vector<bool>{false}));

    auto* screen = engine::GameObject::FindObjectOfType<SettingsScreen>();
    ASSERT_NE(screen, nullptr);
    host->Click(engine::testing::ScreenCentreOf(FindDescendant(*screen->transform().root(), "SettingsButton")));
    ASSERT_TRUE(screen->isOpen());
    ASSERT_TRUE(screen->privacyButton->activeInHierarchy()) << "Germany offers privacy choices";
    host->Click(engine::testing::ScreenCentreOf(screen->privacyButton));
    dialog = consent.Dialog();
    ASSERT_NE(dialog, nullptr);
    Pump();
    ASSERT_TRUE(dialog->dialog->gameObject().activeInHierarchy()) << "the question is asked again";
    EXPECT_EQ(Jsonl("engine").find("CustomEvent"), std::string::npos) << "nothing sent after the refusal";
    host->Click(engine::testing::ScreenCentreOf(&dialog->AcceptButton()->gameObject()));
    Pump();
    EXPECT_EQ(activated, (std::vector<bool>{false, true})) << "activated once more, with true";
    EXPECT_TRUE(engine::GameObject::FindObjectsOfType<zk::ConsentDialog>(true).empty());

    std::string error;
    auto replay = LoadReplayFile(testing::ReplayDir() / "stage01.json", &error);
    ASSERT_TRUE(replay) << error;
    ASSERT_EQ(PlayReplayHeadless(*host, *replay, 1).state, 1);
    EXPECT_NE(Jsonl("engine").find("CustomEvent"), std::string::npos) << "events reach the services now";
    EXPECT_EQ(activated.size(), 2u);
}

}  // namespace
}  // namespace game
