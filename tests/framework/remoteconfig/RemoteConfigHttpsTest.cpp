// The desktop service against a real HTTPS server on 127.0.0.1, trusted through the
// client's CA setting.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "RemoteConfigTestBase.h"
#include "engine/core/Files.h"
#include "engine/core/Time.h"
#include "platform/http/HttpClient.h"
#include "platform/remoteconfig/DesktopRemoteConfig.h"
#include "tests/support/TestHttpServer.h"

namespace {

using zk::RemoteConfigManager;
using LastFetch = RemoteConfigManager::ValuesReport::LastFetch;
using platform::DesktopRemoteConfig;
using namespace std::chrono_literals;

// Puts a local HTTPS server behind the desktop service. The handlers run on the server's threads
// while the test runs on the main one, so the answer they give (status, document, redirectTo) is
// guarded by the mutex and the hit counts are atomic. A test picks a behaviour by address: /config
// serves the current document, /redirect goes wherever redirectTo points, /loop never ends and
// /stall holds its answer back until the server is released.
class RemoteConfigHttpsTest : public zk::testing::RemoteConfigTest {
protected:
    void SetUp() override {
        RemoteConfigTest::SetUp();
        srv = std::make_unique<engine::testing::TestHttpServer>(dataDir);
        // Status and document are read when the request arrives, so Serve changes the next answer
        // without restarting the server.
        srv->server().Get("/config", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            std::lock_guard<std::mutex> lock(mutex);
            res.status = status;
            res.set_content(document, "application/json");
        });
        srv->server().Get("/redirect", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            res.set_redirect(redirectTo);
        });
        srv->server().Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        // Takes no lock while it is held up, so the other handlers and Serve keep working. Its 99
        // differs from the usual 5, which makes it visible whether this document was ever
        // activated.
        srv->server().Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            ++stallHits;
            srv->Stall();
            res.set_content(R"({"lives":99})", "application/json");
        });
        srv->Start();
        // The client has to know the authority before its first request, or the server's
        // certificate would be rejected.
        platform::HttpClient::SetCaFile(srv->caFile);
        Launch();
        Rc();  // reads its asset and sets its (empty) address first
        platform::RemoteConfigSdks::SetAddress(srv->Url("/config"));
        StartAnalytics();
    }
    void TearDown() override {
        // Requests are cancelled before the server they talk to is destroyed, and the server goes
        // before the base class takes its own set-up down.
        platform::HttpClient::CancelAll();
        srv.reset();
        RemoteConfigTest::TearDown();
    }
    // A fresh desktop service, as at the start of the game: it reads the cache file.
    void Launch() { platform::RemoteConfigSdks::SetRemoteConfig(std::make_shared<DesktopRemoteConfig>()); }
    void Serve(int s, std::string body) {
        std::lock_guard<std::mutex> lock(mutex);
        status = s;
        document = std::move(body);
    }
    // Lets every running request end and hands its answer to the main thread.
    void Settle() {
        while (platform::HttpClient::Running() > 0) std::this_thread::yield();
        // Answers are delivered during frames, not on the request's thread. The wait above has no
        // time limit, so a stalled request must be released before Settle is called.
        host->RunFrames(2);
    }
    bool FetchAndActivate() {
        std::vector<bool> got;
        // The callback writes to a local by reference, so it has to run before this method
        // returns. Settle sees to that, and the count below catches a callback that is missing or
        // comes twice.
        Rc().FetchAsyncAndActivateFetched([&](bool a) { got.push_back(a); });
        Settle();
        EXPECT_EQ(got.size(), 1u);
        return !got.empty() && got[0];
    }
    // The default age of 0 accepts no cached document, so the service has to ask the server.
    // Nothing is activated here; callers check that separately.
    Error FetchOnce(std::chrono::milliseconds cache = 0ms) {
        reports.clear();
        Rc().FetchAsync(cache, Recorder());
        Settle();
        EXPECT_EQ(reports.size(), 1u);
        return reports.empty() ? Error::None : reports[0];
    }

    std::unique_ptr<engine::testing::TestHttpServer> srv;
    std::atomic<int> hits{0};
    std::atomic<int> stallHits{0};
    // Guards status, redirectTo and document.
    std::mutex mutex;
    int status = 200;
    std::string redirectTo;
    std::string document = R"({"lives":5,"speed":1.5,"on":true,"name":"rope","big":4294967297})";
};

TEST_F(RemoteConfigHttpsTest, AFetchAnsweredInTimeIsActivatedAndCached) {
    EXPECT_TRUE(FetchAndActivate());
    EXPECT_EQ(Rc().GetInt("lives", 0), 5);
    EXPECT_DOUBLE_EQ(Rc().GetDouble("speed", 0), 1.5);
    EXPECT_TRUE(Rc().GetBool("on", false));
    EXPECT_EQ(Rc().GetString("name", ""), "rope");
    // 4294967297 is 2^32 + 1: cut to 32 bits it leaves 1, while GetLong returns it whole.
    EXPECT_EQ(Rc().GetInt("big", 0), 1);
    EXPECT_EQ(Rc().GetLong("big", 0), 4294967297);
    auto report = Rc().Report();
    EXPECT_EQ(report.active, platform::FetchOrigin::Server);
    EXPECT_EQ(report.lastFetch, LastFetch::Fetched);
    auto cache = engine::ReadFile(DesktopRemoteConfig::CachePath());
    ASSERT_TRUE(cache);
    EXPECT_NE(cache->find(R"("fetchTime":"2026-01-15T12:00:00.000")"), std::string::npos) << *cache;
    // The cache keeps values as text, so the number 5 from the document appears in quotes.
    EXPECT_NE(cache->find(R"("lives":"5")"), std::string::npos) << *cache;
}

// The game is paused (time scale 0): the deadline still runs out, on the unpaused clock.
TEST_F(RemoteConfigHttpsTest, AStalledServerTimesOutOnceAndItsLateAnswerIsIgnored) {
    ASSERT_TRUE(FetchAndActivate());
    engine::Time::SetTimeScale(0);
    platform::RemoteConfigSdks::SetAddress(srv->Url("/stall"));
    Rc().FetchAsync(0ms, 5s, Recorder());
    // Makes sure the request has reached the server before time runs on; otherwise the late answer
    // tested below might never exist.
    srv->WaitForStalled(1);
    host->RunSeconds(4.9);
    EXPECT_TRUE(reports.empty());
    // 4.9 + 0.2 = 5.1 s, so the two checks enclose the 5 s limit from both sides.
    host->RunSeconds(0.2);
    EXPECT_EQ(reports, std::vector<Error>{Error::Timeout});
    srv->Release();
    Settle();  // the late document arrives and is handed over
    EXPECT_EQ(reports, std::vector<Error>{Error::Timeout});
    EXPECT_EQ(Rc().Report().lastFetch, LastFetch::TimedOut);
    // Still the value from the first fetch; 99 would mean that the late document had been
    // activated.
    EXPECT_EQ(Rc().GetInt("lives", 0), 5);
}

// The start-up fetches (the A/B test's, the notifications') ask at once: one download.
TEST_F(RemoteConfigHttpsTest, FetchesAskedWhileADownloadRunsShareIt) {
    platform::RemoteConfigSdks::SetAddress(srv->Url("/stall"));
    std::vector<bool> activated;
    Rc().FetchAsync(0ms, 0ms, Recorder());
    Rc().FetchAsyncAndActivateFetched(0ms, 0ms, [&](bool a) { activated.push_back(a); });
    srv->WaitForStalled(1);
    srv->Release();
    Settle();
    // Two callers, one request, and each of them still gets its own callback.
    EXPECT_EQ(stallHits, 1);
    EXPECT_EQ(reports, std::vector<Error>{Error::None});
    EXPECT_EQ(activated, std::vector<bool>{true});
    EXPECT_EQ(Rc().GetInt("lives", 0), 99);
    // Once it has ended, the next fetch downloads again.
    Rc().FetchAsync(0ms, 0ms, Recorder());
    // The server was released above and holds nothing back any more, so this request ends without
    // another Release.
    Settle();
    EXPECT_EQ(stallHits, 2);
    EXPECT_EQ(reports, (std::vector<Error>{Error::None, Error::None}));
}

TEST_F(RemoteConfigHttpsTest, UnusableAnswersFaultAndLeaveActiveValuesAlone) {
    ASSERT_TRUE(FetchAndActivate());
    struct Case {
        const char* what;
        int status;
        std::string body;
        std::string path;
        std::string reason;
    };
    // The body counted as too large has 1048576 letters and 10 characters of JSON around them,
    // 1048586 bytes in all, just over the limit. The loop case never reaches its body, since /loop
    // answers with redirects only.
    const std::vector<Case> cases = {
        {"server error", 500, "{}", "/config", "HTTP 500"},
        {"redirect loop", 200, "{}", "/loop", "TooManyRedirects"},
        {"malformed", 200, R"({"lives":)", "/config", "not JSON"},
        {"not an object", 200, "[1,2]", "/config", "not a JSON object"},
        {"too large", 200, R"({"pad":")" + std::string(1 << 20, 'x') + R"("})", "/config", "larger than 1048576 bytes"},
        {"array value", 200, R"({"lives":[1]})", "/config", R"(value of "lives" is an array)"},
        {"null value", 200, R"({"lives":null})", "/config", R"(value of "lives" is null)"},
        {"object value", 200, R"({"lives":{"a":1}})", "/config", R"(value of "lives" is an object)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Serve(c.status, c.body);
        platform::RemoteConfigSdks::SetAddress(srv->Url(c.path));
        EXPECT_EQ(FetchOnce(), Error::Faulted);
        auto report = Rc().Report();
        EXPECT_NE(report.reason.find(c.reason), std::string::npos) << report.reason;
        // A failed fetch leaves nothing to activate, not even the document that was fetched before
        // it.
        EXPECT_FALSE(Rc().ActivateFetched());
        EXPECT_EQ(Rc().GetInt("lives", 0), 5);
        EXPECT_EQ(Rc().Report().active, platform::FetchOrigin::Server);
    }
    // The file still holds the first good document, so none of the unusable answers was written
    // over it.
    EXPECT_NE(engine::ReadFile(DesktopRemoteConfig::CachePath())->find(R"("lives":"5")"), std::string::npos);
}

// A configuration address over https that redirects to plain HTTP: the plain answer is
// neither activated nor cached.
TEST_F(RemoteConfigHttpsTest, ARedirectToPlainHttpIsRefused) {
    engine::Application::SetDevelopmentBuild(false);
    ASSERT_TRUE(FetchAndActivate());
    // A second server without TLS, in a folder of its own. It would serve 66, a number that occurs
    // nowhere else and so can be searched for in the cache.
    engine::testing::TestHttpServer plain(dataDir / "plain", false);
    std::atomic<int> plainHits{0};
    plain.server().Get("/config", [&](const httplib::Request&, httplib::Response& res) {
        ++plainHits;
        res.set_content(R"({"lives":66})", "application/json");
    });
    plain.Start();
    {
        // Locked only for the assignment. The /redirect handler takes the same mutex, so holding
        // it during the fetch would block the handler while Settle waits for its answer.
        std::lock_guard<std::mutex> lock(mutex);
        redirectTo = plain.Url("/config");
    }
    platform::RemoteConfigSdks::SetAddress(srv->Url("/redirect"));
    EXPECT_EQ(FetchOnce(), Error::Faulted);
    EXPECT_NE(Rc().Report().reason.find("InsecureRedirect"), std::string::npos) << Rc().Report().reason;
    EXPECT_FALSE(Rc().ActivateFetched());
    EXPECT_EQ(Rc().GetInt("lives", 0), 5);
    // The redirect is turned down before it is followed: the plain server is never even contacted.
    EXPECT_EQ(plainHits, 0);
    EXPECT_EQ(engine::ReadFile(DesktopRemoteConfig::CachePath())->find("66"), std::string::npos);
}

TEST_F(RemoteConfigHttpsTest, TheCacheAnswersWithinItsAgeAlsoAfterARestart) {
    engine::Application::SetDevelopmentBuild(false);  // the authored 12 hours apply
    ASSERT_TRUE(FetchAndActivate());
    EXPECT_EQ(hits, 1);
    // The server has a new document from now on; as long as 5 is returned, the answer came from
    // the file.
    Serve(200, R"({"lives":6})");
    struct Step {
        std::chrono::hours advance;
        int hits;
        int lives;
        LastFetch last;
    };
    const Step steps[] = {
        {1h, 1, 5, LastFetch::FromCache},   // 1 h old: answered from the file
        {10h, 1, 5, LastFetch::FromCache},  // 11 h old
        {2h, 2, 6, LastFetch::Fetched},     // 13 h old: refetched
        {1h, 2, 6, LastFetch::FromCache},   // the new document is 1 h old
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.advance.count());
        // The steps add up to 1, 11 and 13 hours after the first fetch, and only 13 exceeds the
        // authored 12. The refetch starts the age again, so the last step finds a document that is
        // one hour old.
        engine::Clock::Advance(s.advance);
        Launch();
        // A document from the cache is activated like a downloaded one, so the result is true in
        // every step.
        ASSERT_TRUE(FetchAndActivate());
        EXPECT_EQ(hits, s.hits);
        EXPECT_EQ(Rc().GetInt("lives", 0), s.lives);
        EXPECT_EQ(Rc().Report().lastFetch, s.last);
    }
    EXPECT_NE(Rc().Report().Describe().find("60Minutes old"), std::string::npos) << Rc().Report().Describe();
}

TEST_F(RemoteConfigHttpsTest, ACorruptCacheIsSetAsideAndTheServerAsked) {
    engine::Application::SetDevelopmentBuild(false);
    // The closing brace is missing, so the file fails as JSON before its date matters.
    ASSERT_TRUE(engine::WriteFileAtomic(DesktopRemoteConfig::CachePath(), R"({"fetchTime":"yesterday")"));
    // The service reads the cache when it is created, so the broken file has to be in place before
    // this.
    Launch();
    EXPECT_TRUE(std::filesystem::exists(DesktopRemoteConfig::CachePath().string() + ".corrupt-1"));
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "set aside as remote-config-cache.json.corrupt-1"));
    ASSERT_TRUE(FetchAndActivate());
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(Rc().GetInt("lives", 0), 5);
}

TEST_F(RemoteConfigHttpsTest, TheOverrideFileWinsInDevelopmentBuildsOnly) {
    ASSERT_TRUE(engine::WriteFileAtomic(DesktopRemoteConfig::OverridesPath(), R"({"lives":42,"extra":"x"})"));
    for (bool development : {true, false}) {
        SCOPED_TRACE(development);
        engine::Application::SetDevelopmentBuild(development);
        // Build kind and file are set first, because a new service has to start under them.
        Launch();
        ASSERT_TRUE(FetchAndActivate());
        EXPECT_EQ(Rc().GetInt("lives", 0), development ? 42 : 5);
        EXPECT_EQ(Rc().ContainsKey("extra"), development);
        // Two values count as overridden: lives, which replaces the server's 5, and extra, which
        // the server does not have at all.
        EXPECT_EQ(Rc().Report().Describe().find("2 values overridden by remote-config-overrides.json") != std::string::npos,
                  development)
            << Rc().Report().Describe();
    }
    engine::Application::SetDevelopmentBuild(true);
    ASSERT_TRUE(engine::WriteFileAtomic(DesktopRemoteConfig::OverridesPath(), "[oops"));
    Launch();
    ASSERT_TRUE(FetchAndActivate());
    // A broken override file costs only the overrides; the server's values are used as usual.
    EXPECT_EQ(Rc().GetInt("lives", 0), 5);
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "remote-config-overrides.json: not JSON"));
    EXPECT_TRUE(engine::ReadFile(DesktopRemoteConfig::OverridesPath()));  // the developer's file is kept
}

TEST_F(RemoteConfigHttpsTest, NoRequestWithoutAnAddressWhileOfflineOrOverPlainHttp) {
    struct Case {
        const char* what;
        std::string address;
        engine::NetworkReachability reach;
        Error error;
        LastFetch last;
    };
    const Case cases[] = {
        {"no address", "", engine::NetworkReachability::ReachableViaLocalAreaNetwork, Error::None, LastFetch::NoAddress},
        {"offline", "https://127.0.0.1:1/", engine::NetworkReachability::NotReachable, Error::Faulted, LastFetch::Offline},
        {"plain http", "http://127.0.0.1:1/", engine::NetworkReachability::ReachableViaLocalAreaNetwork, Error::Faulted, LastFetch::Failed},
    };
    // A missing address is not an error for the caller, who gets None with the defaults in place,
    // whereas being offline or using plain HTTP is reported as Faulted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::RemoteConfigSdks::SetAddress(c.address);
        // Set in each case, or the offline state of the second would carry over and hide the
        // reason for the third.
        engine::Application::SetInternetReachability(c.reach);
        EXPECT_EQ(FetchOnce(), c.error);
        EXPECT_EQ(Rc().Report().lastFetch, c.last);
        EXPECT_EQ(Rc().Report().active, platform::FetchOrigin::NoAddress);  // defaults
    }
    EXPECT_EQ(hits, 0);
}

}  // namespace
