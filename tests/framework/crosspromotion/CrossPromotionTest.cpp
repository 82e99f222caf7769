// Cross-promotion: the rotation, the tracking addresses, and the panel against the
// committed clips and a real HTTP server on 127.0.0.1.
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/render/RenderTypes.h"
#include "engine/ui/UITypes.h"
#include "framework/analytics/AnalyticsAdapter.h"
#include "framework/startup/FrameworkTypes.h"
#include "framework/crosspromotion/CrossPromotionAdManager.h"
#include "framework/crosspromotion/CrossPromotionAdPlayer.h"
#include "platform/advertising/AdvertisingIdentifier.h"
#include "platform/analytics/AnalyticsSdks.h"
#include "platform/http/HttpClient.h"
#include "tests/engine/render/GLFixture.h"
#include "tests/support/EngineTest.h"
#include "tests/support/TestHttpServer.h"

namespace zk::testing {
namespace {

using engine::Log;
using engine::LogLevel;

// A tracking endpoint over TLS: records each request's path and query parameters.
class TrackingServer {
public:
    // One catch-all handler serves every GET path, so a test can make up any link and tell
    // requests apart by their path. httplib runs handlers on its own threads, while the test body
    // reads and writes the same members from the main thread; that is why hits and answer are
    // touched under the mutex.
    explicit TrackingServer(const std::filesystem::path& dir) : server(dir) {
        server.server().Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            hits.push_back(req);
            res.set_content(answer, "text/plain");
        });
        server.Start();
        // The client under test has to accept this server's certificate, so it is pointed at the
        // server's CA file before any link from here is requested.
        platform::HttpClient::SetCaFile(server.caFile);
    }
    std::string Link(const std::string& path) const { return server.Url(path); }
    // Takes effect for requests handled after it returns, so call it before the panel plays.
    void Answer(std::string text) {
        std::lock_guard<std::mutex> lock(mutex);
        answer = std::move(text);
    }
    // Returns a copy made under the lock, so the caller can go through it while further requests
    // are still being recorded.
    std::vector<httplib::Request> Hits() {
        std::lock_guard<std::mutex> lock(mutex);
        return hits;
    }

private:
    engine::testing::TestHttpServer server;
    std::mutex mutex;
    std::vector<httplib::Request> hits;
    std::string answer = "tracked";
};

// Runs the manager and the panel against simulated analytics, a simulated advertising identifier
// and resources overridden in memory. A test authors a list, lets the manager choose an entry from
// it, plays it on a panel from MakePanel and runs frames until the expected log line or texture
// turns up. The identity set in SetUp matters: its bundle id is the one the rotation leaves out
// and the one that appears in every tracking address.
class CrossPromotionTest : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Application::SetIdentity("com.zentrik.cinchgarden", "Cinch Garden", "1.0");
        engine::Application::SetPlatform(engine::RuntimePlatform::Android);
        engine::RegisterRenderTypes();
        engine::RegisterUITypes();
        RegisterFrameworkTypes();
        sims = std::make_unique<platform::SimulatedAnalytics>();
        ids = std::make_shared<platform::SimulatedAdvertisingIdentifier>();
        platform::AdvertisingSdks::Set(ids);
        // A release build whose analytics are started, so nothing waits.
        engine::Application::SetDevelopmentBuild(false);
        AnalyticsManager::Instance().Activate(true);
        // Drops what activation itself recorded, so that the event counts and the last recorded
        // call belong to the test.
        sims->sink->Clear();
    }
    void TearDown() override {
        // The simulated analytics go before the engine is torn down, the reverse of the order in
        // SetUp.
        sims.reset();
        EngineTest::TearDown();
    }

    // Filled by position as title, id, click, impression and, if wanted, clip. With four values
    // the clip falls back to Meadow, which suits tests that don't care what is played.
    struct Entry {
        std::string title, id, click, impression;
        std::string clip = "CrossPromotion/Clips/Meadow";
    };
    // Authors the promotion list and the manager's asset that points at it.
    void Author(const std::vector<Entry>& entries) {
        // Call this before the first Instance() of a test, and again after each ResetAll, so that
        // the manager is built from the intended list.
        engine::Json list = engine::Json::array();
        for (const Entry& e : entries)
            list.push_back({{"AppTitleText", e.title},
                            {"AppIdentifier", e.id},
                            {"VideoClip", e.clip},
                            {"IOSClickLink", e.click.empty() ? "" : e.click + "/ios"},
                            {"IOSImpressionLink", e.impression.empty() ? "" : e.impression + "/ios"},
                            {"AndroidClickLink", e.click},
                            {"AndroidImpressionLink", e.impression}});
        // Two resources are chained by name: the manager's asset holds the path of the list, so
        // the path here and the one inside the second override have to match.
        engine::Resources::SetOverride("Test/Promotions",
                                       engine::Json{{"type", "CrossPromotionAdSettings"}, {"settings", list}}.dump());
        engine::Resources::SetOverride("Settings/CrossPromotionAdManager",
                                       R"({"presetCrossPromotionAdSettings": "Test/Promotions"})");
    }
    // Each call moves the manager's rotation on by one step, so calling this changes what a panel
    // plays next. A "-" marks a call that found nothing to promote.
    std::vector<std::string> Titles(int calls) {
        std::vector<std::string> out;
        for (int i = 0; i < calls; ++i) {
            auto next = CrossPromotionAdManager::Instance().GetNextAvailableCrossPromotionAdSetting();
            out.push_back(next ? next->AppTitleText : "-");
        }
        return out;
    }

    // The panel as the UI template builds it: a button over a video image, a title, a fader.
    CrossPromotionAdPlayer* MakePanel(engine::Transform* parent = nullptr) {
        // The image, button and text fields are overwritten on each call, so they refer to the
        // panel built last.
        auto* panel = engine::GameObject::Create("CrossPromotion", parent);
        panel->AddComponent<engine::RectTransform>();
        auto* group = panel->AddComponent<engine::CanvasGroup>();
        auto* video = engine::GameObject::Create("Video", &panel->transform());
        video->AddComponent<engine::RectTransform>();
        image = video->AddComponent<engine::RawImage>();
        video->AddComponent<engine::VideoPlayer>();
        auto* ui = video->AddComponent<UIVideoPlayer>();
        button = video->AddComponent<engine::Button>();
        auto* title = engine::GameObject::Create("Title", &panel->transform());
        title->AddComponent<engine::RectTransform>();
        text = title->AddComponent<engine::Text>();
        auto* player = panel->AddComponent<CrossPromotionAdPlayer>();
        player->canvasGroup = group;
        player->uiVideoPlayer = ui;
        player->crossPromotionAdButton = button;
        player->adTitle = text;
        // Playback is left to the test: it either calls Play() itself or sets the play flags
        // before the first frame runs.
        player->playOnStart = false;
        return player;
    }
    // Frames on the virtual clock while decoding and the HTTP worker run in real time; the
    // bound only keeps a broken build from hanging the suite.
    bool RunUntil(const std::function<bool()>& pred) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The condition is tested before any frame runs, so one that already holds returns true
        // without advancing the clock. On a timeout the result is false, which callers turn into a
        // failure with ASSERT_TRUE.
        while (!pred()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            host->RunFrame();
            // Gives the decoder and the HTTP worker some real time between frames; otherwise
            // virtual time would race far ahead of them.
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return true;
    }
    size_t Events(const std::string& name) {
        size_t n = 0;
        for (auto& c : sims->Calls("firebase", "LogEvent"))
            if (c.name == name) ++n;
        return n;
    }

    // Held by the fixture so that tests can read the recorded calls; released in TearDown.
    std::unique_ptr<platform::SimulatedAnalytics> sims;
    std::shared_ptr<platform::SimulatedAdvertisingIdentifier> ids;
    // Non-owning pointers into the scene, null until MakePanel has run.
    engine::RawImage* image = nullptr;
    engine::Button* button = nullptr;
    engine::Text* text = nullptr;
};

// The index names the entry shown last, and a call steps it forward before reading. With the
// running game left out, three entries remain: from 2 the index goes to 0, 1, 2 and 0 again,
// giving A, B, C, A and ending at 0.
TEST_F(CrossPromotionTest, EntriesRotateInListOrderFromTheStartIndexLeavingOutTheRunningGame) {
    Author({{"A", "com.a", "", ""}, {"Self", "com.zentrik.cinchgarden", "", ""}, {"B", "com.b", "", ""},
            {"C", "com.c", "", ""}});
    auto& m = CrossPromotionAdManager::Instance();
    ASSERT_EQ(m.availableCrossPromotionAdSettings.size(), 3u);
    m.currentCrossPromotionAdIndex = 2;
    EXPECT_EQ(Titles(4), (std::vector<std::string>{"A", "B", "C", "A"}));
    EXPECT_EQ(m.currentCrossPromotionAdIndex, 0);
}

TEST_F(CrossPromotionTest, TheStartIndexIsRandomOverTheWholeList) {
    Author({{"A", "com.a", "", ""}, {"B", "com.b", "", ""}, {"C", "com.c", "", ""}});
    std::set<int> starts;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        engine::ResetRegistry::ResetAll();
        Author({{"A", "com.a", "", ""}, {"B", "com.b", "", ""}, {"C", "com.c", "", ""}});
        // The start index is drawn when the manager is created, so the seed has to be set after
        // the reset and before Instance(). Fixed seeds make the outcome repeatable, and among the
        // 40 of them each of the indices 0, 1 and 2 has to come up at least once.
        engine::Random::Seed(seed);
        int start = CrossPromotionAdManager::Instance().currentCrossPromotionAdIndex;
        ASSERT_GE(start, 0);
        ASSERT_LT(start, 3);
        starts.insert(start);
    }
    EXPECT_EQ(starts.size(), 3u);
}

TEST_F(CrossPromotionTest, NothingToPromoteLeavesTheIndexAndHidesThePanel) {
    // Two ways to have nothing to show: an empty list, and a list whose one entry is the running
    // game and is left out. The second list is still in force when the panel plays below.
    for (const std::vector<Entry>& list : {std::vector<Entry>{}, std::vector<Entry>{{"Self", "com.zentrik.cinchgarden", "", ""}}}) {
        engine::ResetRegistry::ResetAll();
        Author(list);
        EXPECT_FALSE(CrossPromotionAdManager::Instance().GetNextAvailableCrossPromotionAdSetting());
        EXPECT_EQ(CrossPromotionAdManager::Instance().currentCrossPromotionAdIndex, 0);
    }
    auto* player = MakePanel();
    player->Play();
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "no cross-promotion-ad available"));
    // The panel is hidden by its canvas group, and it must also stop blocking raycasts, or an
    // invisible card would swallow taps meant for what lies behind it.
    EXPECT_EQ(player->canvasGroup->alpha, 0);
    EXPECT_FALSE(player->canvasGroup->blocksRaycasts);
}

TEST_F(CrossPromotionTest, TrackingAddressesKeepTheirShapeWithEveryValueEncoded) {
    Author({});
    auto& m = CrossPromotionAdManager::Instance();
    EXPECT_EQ(m.PlatformString(), "android");
    // No identifier has been answered yet. The parameter is sent empty rather than dropped, so the
    // address has the same three parameters either way.
    EXPECT_EQ(m.TrackingAddress("https://t.example/c"),
              "https://t.example/c?advertising_id=&bundle_id=com.zentrik.cinchgarden&platform=android");
    // An identifier arrives from the platform's thread; only an enabled one is kept.
    ids->Answer({"ab&platform=ios#x", false, ""}, true);
    // The answer is given on another thread, so frames have to run before the main thread can have
    // taken it in.
    host->RunFrames(2);
    EXPECT_EQ(m.AdvertisingId(), "");
    m.Init();  // once only: no second request
    EXPECT_EQ(ids->pending(), 0u);
    engine::ResetRegistry::ResetAll();
    platform::AdvertisingSdks::Set(ids);
    Author({});
    // Creating the manager again issues a new identifier request, which the next Answer serves.
    CrossPromotionAdManager::Instance();
    // The value contains characters with a meaning in a query. Unencoded, its "&platform=ios"
    // would read as a second platform parameter and "#" would cut off the rest; encoded it becomes
    // "ab%26platform%3Dios%23x".
    ids->Answer({"ab&platform=ios#x", true, ""}, true);
    host->RunFrames(2);
    auto& again = CrossPromotionAdManager::Instance();
    EXPECT_EQ(again.AdvertisingId(), "ab&platform=ios#x");
    // The "?" is appended even after a query, as the receiving side expects.
    EXPECT_EQ(again.TrackingAddress("https://t.example/c?campaign=7"),
              "https://t.example/c?campaign=7?advertising_id=ab%26platform%3Dios%23x"
              "&bundle_id=com.zentrik.cinchgarden&platform=android");
}

TEST_F(CrossPromotionTest, PlatformStringsAndLinkPairs) {
    struct Case {
        engine::RuntimePlatform platform;
        const char* platformString;
        const char* clickSuffix;
    };
    // Only the iPhone case takes the iOS links. Linux has no platform string of its own, yet still
    // gets the Android pair, hence the empty suffix in its row.
    for (const Case& c : {Case{engine::RuntimePlatform::Android, "android", ""},
                          Case{engine::RuntimePlatform::IPhonePlayer, "ios", "/ios"},
                          Case{engine::RuntimePlatform::LinuxPlayer, "", ""}}) {
        engine::ResetRegistry::ResetAll();
        // Set after the reset and before the manager is created, so that each case starts with a
        // fresh manager on its own platform.
        engine::Application::SetPlatform(c.platform);
        Author({{"A", "com.a", "https://t.example/click", ""}});
        EXPECT_EQ(CrossPromotionAdManager::Instance().PlatformString(), c.platformString);
        auto next = CrossPromotionAdManager::Instance().GetNextAvailableCrossPromotionAdSetting();
        ASSERT_TRUE(next);
        EXPECT_EQ(next->ClickLink(), std::string("https://t.example/click") + c.clickSuffix);
    }
}

TEST_F(CrossPromotionTest, AnImpressionIsReportedToTheTrackerOnceTheClipPlaysAndATapOpensTheStore) {
    TrackingServer tracker(dataDir);
    Author({{"Meadow Match", "com.zentrik.meadow", tracker.Link("/click"), tracker.Link("/impression")}});
    auto* player = MakePanel();
    player->Play();
    // The title and visibility are set within Play() itself; no frame has run yet.
    EXPECT_EQ(text->text, "Meadow Match");
    EXPECT_EQ(player->canvasGroup->alpha, 1);
    EXPECT_TRUE(tracker.Hits().empty());  // nothing before the first frame is on screen

    // The log line is written when the tracker's answer has come back, so by then the request is
    // certain to be among the hits.
    ASSERT_TRUE(RunUntil([&] { return Log::Contains("Received: \"tracked\""); }));
    EXPECT_TRUE(Log::Contains("cross-promotion-ad for Meadow Match shown"));
    ASSERT_NE(image->texture, nullptr);
    // The image must show the player's own frame by now, not the poster that stood in for it.
    EXPECT_EQ(image->texture, player->uiVideoPlayer->videoPlayer->texture());
    auto hits = tracker.Hits();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].path, "/impression");
    EXPECT_EQ(hits[0].get_param_value("bundle_id"), "com.zentrik.cinchgarden");
    EXPECT_EQ(hits[0].get_param_value("platform"), "android");
    EXPECT_TRUE(hits[0].has_param("advertising_id"));
    ASSERT_EQ(Events("ad_crosspromotion_start"), 1u);
    auto start = sims->Calls("firebase", "LogEvent").back();
    EXPECT_EQ(std::get<std::string>(*start.Param("app_identifier")), "com.zentrik.meadow");
    // The event carries the last part of the clip's resource path: "CrossPromotion/Clips/Meadow"
    // is reported as "Meadow".
    EXPECT_EQ(std::get<std::string>(*start.Param("ad_file_name")), "Meadow");

    // A tap acts at once, so the opened address can be checked without running a frame.
    button->Press();
    ASSERT_EQ(engine::Application::openedUrls().size(), 1u);
    EXPECT_EQ(engine::Application::openedUrls()[0], tracker.Link("/click") +
                                                        "?advertising_id=&bundle_id=com.zentrik.cinchgarden&platform=android");
    EXPECT_TRUE(Log::Contains("cross-promotion-ad for Meadow Match clicked"));
    EXPECT_EQ(Events("ad_crosspromotion_click"), 1u);
}

// The tracker's answer is outside text: it reaches the log quoted, escaped and cut, so it
// cannot forge lines or drive the terminal.
TEST_F(CrossPromotionTest, TheTrackersAnswerIsLoggedQuotedEscapedAndCut) {
    TrackingServer tracker(dataDir);
    tracker.Answer("ok\n[error] forged\x1b[2J" + std::string((1 << 20) - 100, 'x'));  // within the body limit
    Author({{"Meadow Match", "com.zentrik.meadow", tracker.Link("/click"), tracker.Link("/impression")}});
    MakePanel()->Play();
    ASSERT_TRUE(RunUntil([&] { return Log::Contains("Received: "); }));
    // In this raw string \n and \x1b are a backslash followed by letters, which is how the escaped
    // control characters must appear in the log.
    EXPECT_TRUE(Log::Contains(R"(Received: "ok\n[error] forged\x1b[2Jxxx)"));
    for (const auto& e : Log::Captured()) {
        // rfind with position 0 matches at the start of the text only, so other log entries are
        // passed over.
        if (e.text.rfind("Received: ", 0) != 0) continue;
        EXPECT_LT(e.text.size(), 400u);
        EXPECT_EQ(e.text.find('\n'), std::string::npos);
        EXPECT_EQ(e.text.find('\x1b'), std::string::npos);
        // The full length is reported even though the text is cut. The prefix up to and including
        // "[2J" is 21 bytes and the filler 1048576 - 100 = 1048476, which makes 1048497.
        EXPECT_NE(e.text.find("(1048497 bytes)"), std::string::npos) << e.text.substr(0, 400);
    }
}

TEST_F(CrossPromotionTest, EmptyLinksPlayTheClipButSendAndOpenNothing) {
    Author({{"Quiet", "com.q", "", ""}});
    auto* player = MakePanel();
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return Log::Contains("cross-promotion-ad for Quiet shown"); }));
    // Extra frames after the clip is shown, so that a request or event sent by mistake has a
    // chance to surface before the checks that nothing happened.
    host->RunFrames(10);
    EXPECT_EQ(Events("ad_crosspromotion_start"), 0u);
    // Without a click link no listener is attached to the button, so the press below has nothing
    // to call.
    EXPECT_EQ(button->onClick.Count(), 0u);
    EXPECT_TRUE(player->clickAddress().empty());
    button->Press();
    EXPECT_TRUE(engine::Application::openedUrls().empty());
    EXPECT_FALSE(Log::Contains("Received:"));
}

TEST_F(CrossPromotionTest, InTheEditorNoRequestIsSentAndTheAddressIsLogged) {
    TrackingServer tracker(dataDir);
    // The editor platform is what suppresses sending. The links are real ones to a running server,
    // so a request that did go out would be seen in the hits.
    engine::Application::SetPlatform(engine::RuntimePlatform::LinuxEditor);
    Author({{"Meadow Match", "com.zentrik.meadow", tracker.Link("/click"), tracker.Link("/impression")}});
    auto* player = MakePanel();
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return Log::Contains("cross-promotion-ad for Meadow Match shown"); }));
    EXPECT_TRUE(Log::Contains("skipped sending request for " + tracker.Link("/impression") + "?advertising_id="));
    button->Press();
    EXPECT_TRUE(Log::Contains("skipped sending request for " + tracker.Link("/click") + "?advertising_id="));
    host->RunFrames(10);
    EXPECT_TRUE(tracker.Hits().empty());
    EXPECT_TRUE(engine::Application::openedUrls().empty());
    // Both counts are unsigned, so a sum of zero means that neither event was logged.
    EXPECT_EQ(Events("ad_crosspromotion_start") + Events("ad_crosspromotion_click"), 0u);
}

TEST_F(CrossPromotionTest, AClipThatNeverPreparesOrIsCorruptShowsOnlyItsPosterAndReportsNoImpression) {
    auto corrupt = (dataDir / "Broken.mp4").string();
    {
        std::ofstream f(corrupt, std::ios::binary);
        // Writes 20000 bytes of a fixed arithmetic pattern: no video, but the same file on each
        // run.
        for (int i = 0; i < 20000; ++i) f.put(static_cast<char>(i * 31));
    }
    auto clip = std::make_unique<engine::VideoClip>();
    clip->file = corrupt;
    engine::Resources::Add<engine::VideoClip>("Test/Broken", std::move(clip));
    TrackingServer tracker(dataDir);
    Author({{"Held", "com.h", "", tracker.Link("/impression")},
            {"Broken", "com.b", "", tracker.Link("/impression"), "Test/Broken"}});
    auto* player = MakePanel();
    CrossPromotionAdManager::Instance().currentCrossPromotionAdIndex = 1;  // "Held" comes next

    // The hold is a static switch on the player class, so it applies to whichever clip is prepared
    // until it is lifted further down.
    engine::VideoPlayer::HoldPreparation(true);
    player->Play();
    host->RunSeconds(1.0);
    EXPECT_TRUE(player->uiVideoPlayer->isPlaying());  // still polling
    engine::Texture* poster = engine::Resources::Load<engine::VideoClip>("CrossPromotion/Clips/Meadow")->poster();
    ASSERT_NE(poster, nullptr);
    EXPECT_EQ(image->texture, poster);

    // The index steps from 0 to 1, the broken clip. The held entry's poster must be cleared here,
    // or it would stay up under the new title.
    player->Play();  // the next entry replaces the held one; it has no poster
    EXPECT_EQ(image->texture, nullptr);
    engine::VideoPlayer::HoldPreparation(false);
    ASSERT_TRUE(RunUntil([&] { return Log::Contains(LogLevel::Error, "Broken.mp4"); }));
    // Leaves time after the decoding error for a late "shown" line or impression, which the checks
    // below rule out for both entries.
    host->RunSeconds(0.5);
    EXPECT_EQ(image->texture, nullptr);
    EXPECT_FALSE(Log::Contains("shown"));
    EXPECT_TRUE(tracker.Hits().empty());
    EXPECT_EQ(Events("ad_crosspromotion_start"), 0u);
}

TEST_F(CrossPromotionTest, APanelThatComesBackPlaysTheNextEntryEachTime) {
    Author({{"A", "com.a", "", ""}, {"B", "com.b", "", ""}});
    auto* player = MakePanel();
    CrossPromotionAdManager::Instance().currentCrossPromotionAdIndex = 1;
    player->playOnStart = true;
    player->playOnEnable = true;
    host->RunFrame();  // starts: plays A once, not twice
    EXPECT_EQ(text->text, "A");
    // From index 1 one step wraps to 0. Had both the start and the enable flag played an entry,
    // the index would be 1 and the title B.
    EXPECT_EQ(CrossPromotionAdManager::Instance().currentCrossPromotionAdIndex, 0);
    player->gameObject().SetActive(false);
    // Re-enabling plays the next entry immediately, with no frame in between. With playOnEnable
    // off, the same steps below leave B in place, so playOnStart doesn't fire a second time.
    player->gameObject().SetActive(true);
    EXPECT_EQ(text->text, "B");
    player->playOnEnable = false;
    player->gameObject().SetActive(false);
    player->gameObject().SetActive(true);
    EXPECT_EQ(text->text, "B");
}

class CrossPromotionGL : public engine::testing::OffscreenGL<CrossPromotionTest> {
protected:
    void SetUp() override {
        OffscreenGL::SetUp();
        // The base SetUp may have skipped the test, and then rendering must not be switched on.
        if (!IsSkipped()) RenderEachFrame();
    }
};

// A result panel comes and goes many times in one session: each time it moves on to the
// next clip while every frame is drawn. The image only ever shows the player's live frame
// or, while a clip prepares, that clip's poster, and what is drawn is that clip.
TEST_F(CrossPromotionGL, ThePanelCyclesThroughEveryClipSeveralTimesWhileRendering) {
    const std::vector<std::string> clips = {"Meadow", "Orbit", "Sunburst"};
    std::vector<Entry> entries;
    // Each title is the clip's own name, so the text on the panel tells which clip is meant to be
    // playing.
    for (const std::string& c : clips) entries.push_back({c, "com." + c, "", "", "CrossPromotion/Clips/" + c});
    Author(entries);
    auto* canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    auto* player = MakePanel(&canvas->transform());
    // The first entry comes next.
    CrossPromotionAdManager::Instance().currentCrossPromotionAdIndex = static_cast<int>(clips.size()) - 1;
    player->playOnStart = true;
    player->playOnEnable = true;
    engine::VideoPlayer* video = player->uiVideoPlayer->videoPlayer;
    ASSERT_NE(video, nullptr);

    int staleFrames = 0;
    std::vector<std::string> shown;
    const int rounds = 3 * static_cast<int>(clips.size());
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        // Round 0 is started by playOnStart in the first frame; later rounds hide the panel for
        // one frame and bring it back.
        if (round > 0) {
            player->gameObject().SetActive(false);
            host->RunFrame();
            player->gameObject().SetActive(true);
        }
        engine::Texture* poster = engine::Resources::Load<engine::VideoClip>("CrossPromotion/Clips/" + clips[static_cast<size_t>(round) % clips.size()])->poster();
        ASSERT_NE(poster, nullptr);
        ASSERT_TRUE(RunUntil([&] {
            // Checked before each frame while waiting, so a texture left over from the previous
            // round is counted even if it is soon replaced.
            if (image->texture != video->texture() && image->texture != poster) ++staleFrames;
            // Past 0.2 seconds the player is well into the clip, so the check below is made on a
            // running picture and not on the poster. The leading null test matters because
            // image->texture is dereferenced afterwards.
            return image->texture && video->isPlaying() && video->time() > 0.2;
        }));
        shown.push_back(text->text);
        // The middle of the screen is the middle of the clip's frame on show: within the
        // texels around its centre that the filter blends.
        auto px = ReadFrame("crosspromotion_" + std::to_string(round));
        engine::Color drawn = PixelAt(px, 270, 480);
        const engine::Texture& t = *image->texture;
        // The bounds start inverted, low at 1 and high at 0, so the first texel sets both. The 5
        // by 5 block around the centre then widens them per channel, and the drawn colour must
        // fall between them with 0.03 to spare for rounding.
        float lo[3] = {1, 1, 1}, hi[3] = {0, 0, 0};
        for (int y = t.height / 2 - 2; y <= t.height / 2 + 2; ++y)
            for (int x = t.width / 2 - 2; x <= t.width / 2 + 2; ++x) {
                engine::Color c = t.GetPixel(x, y);
                const float ch[3] = {c.r, c.g, c.b};
                for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], ch[i]), hi[i] = std::max(hi[i], ch[i]);
            }
        const float got[3] = {drawn.r, drawn.g, drawn.b};
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(got[i], lo[i] - 0.03f) << "channel " << i;
            EXPECT_LE(got[i], hi[i] + 0.03f) << "channel " << i;
        }
    }
    EXPECT_EQ(staleFrames, 0);
    // The order must hold across the wraps too: round 7, for example, is 7 % 3 = 1, which is
    // Orbit.
    for (int round = 0; round < rounds; ++round) EXPECT_EQ(shown[static_cast<size_t>(round)], clips[static_cast<size_t>(round) % clips.size()]);
}

// The card's first drawn frame is the clip's poster, not an empty image, however long
// decoding takes; the clip's own frames take over once decoded, starting from the picture
// the poster shows.
TEST_F(CrossPromotionGL, TheFirstFrameDrawnShowsThePosterUntilTheClipIsDecoded) {
    const std::vector<std::string> clips = {"Meadow", "Orbit", "Sunburst"};
    std::vector<Entry> entries;
    for (const std::string& c : clips) entries.push_back({c, "com." + c, "", "", "CrossPromotion/Clips/" + c});
    Author(entries);
    // Set once, outside the loop: every new panel plays one entry and so moves the shared index on
    // by one, keeping it in step with the clip names.
    CrossPromotionAdManager::Instance().currentCrossPromotionAdIndex = static_cast<int>(clips.size()) - 1;
    for (const std::string& name : clips) {
        SCOPED_TRACE(name);
        auto* canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        auto* player = MakePanel(&canvas->transform());
        player->playOnStart = true;
        image->GetComponent<engine::RectTransform>()->sizeDelta = {384, 256};
        text->GetComponent<engine::RectTransform>()->anchoredPosition = {0, -200};  // below the image
        engine::VideoPlayer* video = player->uiVideoPlayer->videoPlayer;
        engine::Texture* poster = engine::Resources::Load<engine::VideoClip>("CrossPromotion/Clips/" + name)->poster();
        ASSERT_NE(poster, nullptr);

        // Must come before the first frame; otherwise the clip could be decoded early and the
        // poster never be seen on its own.
        engine::VideoPlayer::HoldPreparation(true);
        host->RunFrame();  // the panel starts and is drawn
        ASSERT_EQ(text->text, name);
        EXPECT_EQ(image->texture, poster);
        EXPECT_EQ(video->texture(), nullptr);
        // The image is drawn texel for texel in the middle of the screen: a grid of points
        // on it is the poster there (within the texels around each that the filter blends),
        // and the poster is a picture, not a black card.
        auto px = ReadFrame("crosspromotion_poster_" + name);
        float brightness = 0;
        int points = 0;
        for (int gy = -2; gy <= 2; ++gy)
            for (int gx = -2; gx <= 2; ++gx, ++points) {
                // The same offsets are used on the poster and on the screen, which works only
                // because the image is drawn at one texel per pixel. The outermost points lie 140
                // and 90 from the centre, inside the image's half size of 192 by 128 even with the
                // one-texel margin.
                const int tx = poster->width / 2 + gx * 70, ty = poster->height / 2 + gy * 45;
                engine::Color drawn = PixelAt(px, 270 + gx * 70, 480 + gy * 45);
                float lo[3] = {1, 1, 1}, hi[3] = {0, 0, 0};
                for (int y = ty - 1; y <= ty + 1; ++y)
                    for (int x = tx - 1; x <= tx + 1; ++x) {
                        engine::Color c = poster->GetPixel(x, y);
                        const float ch[3] = {c.r, c.g, c.b};
                        for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], ch[i]), hi[i] = std::max(hi[i], ch[i]);
                    }
                const float got[3] = {drawn.r, drawn.g, drawn.b};
                for (int i = 0; i < 3; ++i) {
                    EXPECT_GE(got[i], lo[i] - 0.04f) << "point " << gx << "," << gy << " channel " << i;
                    EXPECT_LE(got[i], hi[i] + 0.04f) << "point " << gx << "," << gy << " channel " << i;
                }
                brightness += (drawn.r + drawn.g + drawn.b) / 3;
            }
        // Averaged over the 25 grid points. Without this an all-black poster drawn as black would
        // pass the comparison above.
        EXPECT_GT(brightness / static_cast<float>(points), 0.3f) << "a black card";

        engine::VideoPlayer::HoldPreparation(false);
        // The player's texture is null until a frame is decoded, so the second half of the
        // condition keeps two nulls from passing as a match.
        ASSERT_TRUE(RunUntil([&] { return image->texture == video->texture() && image->texture; }));
        // The first decoded frame is the one the poster was made from.
        const engine::Texture& first = *video->texture();
        ASSERT_EQ(first.width, poster->width);
        ASSERT_EQ(first.height, poster->height);
        double diff = 0;
        // Pixels are four bytes each. The inner loop covers the three colour channels and skips
        // alpha, so the divisor below is size / 4 * 3.
        for (size_t i = 0; i < first.pixels.size(); i += 4)
            for (size_t c = 0; c < 3; ++c) diff += std::abs(int(first.pixels[i + c]) - int(poster->pixels[i + c]));
        EXPECT_LT(diff / (first.pixels.size() / 4 * 3), 8.0) << "mean difference per channel, of 255";
        engine::Destroy(canvas);
        // Runs a frame after the destruction so that the old panel is gone before the next clip's
        // panel is built and drawn in the same place.
        host->RunFrame();
    }
}

}  // namespace
}  // namespace zk::testing
