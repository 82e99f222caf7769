#include "platform/http/HttpClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>

#include "engine/core/Shutdown.h"
#include "tests/support/EngineTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SilentServer.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/Threads.h"

namespace {

using platform::HttpClient;
using platform::HttpError;
using platform::HttpRequest;

class HttpClientTest : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        srv = std::make_unique<engine::testing::TestHttpServer>(dataDir);
        auto& s = srv->server();
        s.Get("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            ++echoHits;
            std::string body;
            for (auto& [k, v] : req.params) body += k + "=" + v + ";";
            body += req.get_header_value("X-Test");
            res.set_content(body, "text/plain");
        });
        s.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        s.Get("/hop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/echo?hop=1"); });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string((1 << 20) + 1, 'x'), "text/plain");
        });
        s.Get("/exact", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(1 << 20, 'x'), "text/plain");
        });
        s.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("boom", "text/plain");
        });
        s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            srv->Stall();
            res.set_content("late", "text/plain");
        });
        srv->Start();
        HttpClient::SetCaFile(srv->caFile);
    }
    void TearDown() override {
        HttpClient::CancelAll();
        HttpClient::SetTrace({});
        HttpClient::SetOptionFault({});
        srv.reset();
        EngineTest::TearDown();
    }
    platform::HttpResponse Get(const std::string& url, size_t maxBody = 1 << 20) {
        HttpRequest r;
        r.url = url;
        r.maxBodyBytes = maxBody;
        return HttpClient::GetAsync(r).get();
    }
    std::unique_ptr<engine::testing::TestHttpServer> srv;
    std::atomic<int> echoHits{0};
};

TEST_F(HttpClientTest, HttpsGetSendsEncodedQueryAndHeadersToAVerifiedPeer) {
    HttpRequest r;
    r.url = srv->Url("/echo");
    // The space, ampersand and equals sign would break the query if sent raw. They become %20, %26
    // and %3D, and BuildUrl keeps the order given here.
    r.query = {{"id", "a b&c=d"}, {"bundle_id", "com.zentrik.ropehero"}};
    r.headers = {{"X-Test", "yes"}};
    auto res = HttpClient::GetAsync(r).get();
    ASSERT_EQ(res.error, HttpError::None) << res.errorText;
    EXPECT_EQ(res.status, 200);
    EXPECT_TRUE(res.Succeeded());
    // The server decoded exactly what was sent: the query survived percent-encoding.
    EXPECT_EQ(res.body, "bundle_id=com.zentrik.ropehero;id=a b&c=d;yes");
    EXPECT_EQ(HttpClient::BuildUrl(r), srv->Url("/echo") + "?id=a%20b%26c%3Dd&bundle_id=com.zentrik.ropehero");
}

TEST_F(HttpClientTest, APeerOutsideTheTrustedBundleIsRefused) {
    HttpClient::SetCaFile("");  // the system bundle does not know the test certificate
    auto res = Get(srv->Url("/echo"));
    EXPECT_EQ(res.error, HttpError::Tls) << res.Describe();
    // The TLS handshake fails before any HTTP is exchanged, so there is no status to report.
    EXPECT_EQ(res.status, 0);
    EXPECT_TRUE(res.body.empty());
}

TEST_F(HttpClientTest, OutcomesOfUnusualAnswers) {
    struct Case {
        std::string url;
        HttpError error;
        long status;
        size_t bodySize;
    };
    // The sizes are those of the bodies: "boom" has 4 bytes, and /hop ends at /echo, which answers
    // "hop=1;" with 6. A status of 0 means that no usable answer was delivered. In the last
    // address the x makes the port no number.
    const Case cases[] = {
        {srv->Url("/fail"), HttpError::None, 500, 4},                    // an answer, but not a success
        {srv->Url("/loop"), HttpError::TooManyRedirects, 0, 0},
        {srv->Url("/hop"), HttpError::None, 200, 6},                      // one redirect is followed
        {srv->Url("/big"), HttpError::TooLarge, 0, 0},                    // one byte over the limit
        {srv->Url("/exact"), HttpError::None, 200, 1 << 20},              // exactly at the limit
        {"ftp://127.0.0.1:" + std::to_string(srv->port) + "/", HttpError::InvalidRequest, 0, 0},
        {"file:///etc/passwd", HttpError::InvalidRequest, 0, 0},
        {"https://127.0.0.1:" + std::to_string(srv->port) + "x/", HttpError::InvalidRequest, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto res = Get(c.url);
        EXPECT_EQ(res.error, c.error) << res.Describe();
        if (c.error == HttpError::None) {
            EXPECT_EQ(res.status, c.status);
            EXPECT_EQ(res.body.size(), c.bodySize);
        } else {
            EXPECT_FALSE(res.errorText.empty());
            EXPECT_TRUE(res.body.empty());
        }
        // Succeeded needs more than the absence of an error: the 500 answer has error None and
        // must still not count as a success.
        EXPECT_FALSE(res.Succeeded() && c.status != 200);
    }
}

TEST_F(HttpClientTest, ARefusedConnectionIsAConnectionError) {
    // Takes the port of a server that has already been destroyed, so that nothing is listening
    // there when the request is made.
    int closedPort;
    {
        engine::testing::TestHttpServer gone(dataDir / "gone", false);
        gone.Start();
        closedPort = gone.port;
    }
    auto res = Get("http://127.0.0.1:" + std::to_string(closedPort) + "/");
    EXPECT_EQ(res.error, HttpError::Connection) << res.Describe();
}

TEST_F(HttpClientTest, PlainHttpIsSpokenToo) {
    engine::testing::TestHttpServer plain(dataDir, false);
    plain.server().Get("/hi", [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
    plain.Start();
    auto res = Get(plain.Url("/hi"));
    EXPECT_TRUE(res.Succeeded()) << res.Describe();
    EXPECT_EQ(res.body, "hi");
    // Header names reach the caller in lower case, so an exact comparison finds the one the server
    // sends as Content-Type.
    auto ct = std::find_if(res.headers.begin(), res.headers.end(), [](auto& h) { return h.first == "content-type"; });
    ASSERT_NE(ct, res.headers.end());
    EXPECT_EQ(ct->second, "text/plain");
}

// An https request's answer never comes over plain HTTP, whatever the redirects say.
TEST_F(HttpClientTest, AnHttpsRequestIsRedirectedOnlyToHttps) {
    engine::testing::TestHttpServer plain(dataDir / "plain", false);
    std::atomic<int> plainHits{0};
    plain.server().Get("/hi", [&](const httplib::Request&, httplib::Response& res) {
        ++plainHits;
        res.set_content("hi", "text/plain");
    });
    const std::string httpsEcho = srv->Url("/echo?via=1");
    plain.server().Get("/up", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(httpsEcho); });
    plain.server().Get("/side", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hi"); });
    plain.Start();
    const std::string plainHi = plain.Url("/hi");
    std::filesystem::create_directories(dataDir / "tls2");
    engine::testing::TestHttpServer tls(dataDir / "tls2");
    tls.server().Get("/down", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(plainHi); });
    tls.server().Get("/down-upper", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("HTTP://127.0.0.1:" + std::to_string(plain.port) + "/hi");
    });
    tls.Start();
    struct Case {
        std::string url;
        HttpError error;
        std::string body;
        std::string effectivePrefix;
    };
    const Case cases[] = {
        {tls.Url("/down"), HttpError::InsecureRedirect, "", ""},
        {tls.Url("/down-upper"), HttpError::InsecureRedirect, "", ""},
        {plain.Url("/up"), HttpError::None, "via=1;", "https://"},   // plain to https is an upgrade
        {plain.Url("/side"), HttpError::None, "hi", "http://"},       // plain to plain as before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The second server has its own certificate: trust the one the request starts at.
        HttpClient::SetCaFile(c.url.rfind("https", 0) == 0 ? tls.caFile : srv->caFile);
        auto res = Get(c.url);
        EXPECT_EQ(res.error, c.error) << res.Describe();
        EXPECT_EQ(res.body, c.body);
        if (c.error == HttpError::None) {
            EXPECT_EQ(res.effectiveUrl.rfind(c.effectivePrefix, 0), 0u) << res.effectiveUrl;
        } else {
            EXPECT_FALSE(res.Succeeded());
        }
    }
    EXPECT_EQ(plainHits, 1) << "only the plain-to-plain redirect reached the plain server";
}

// With a CA file given, it is the only trust: libcurl's default CA folder is cleared too, so
// a certificate any system CA signed would not pass.
TEST_F(HttpClientTest, AGivenCaFileReplacesTheSystemStoreWhole) {
    std::mutex mutex;
    std::vector<std::string> notes;
    HttpClient::SetTrace([&](std::string_view note) {
        std::lock_guard<std::mutex> lock(mutex);
        notes.emplace_back(note);
    });
    auto res = Get(srv->Url("/echo"));
    HttpClient::SetTrace({});
    ASSERT_TRUE(res.Succeeded()) << res.Describe();
    std::lock_guard<std::mutex> lock(mutex);
    auto has = [&](const std::string& text) {
        return std::any_of(notes.begin(), notes.end(), [&](const std::string& n) { return n.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("CAfile: " + srv->caFile));
    EXPECT_TRUE(has("CApath: none"));
}

// A libcurl that does not take an option limiting the request (as one before 7.85 refuses
// the protocol lists) fetches nothing rather than fetching without the limit.
TEST_F(HttpClientTest, ARequestWhoseLimitsLibcurlRefusesIsNotFetched) {
    const char* limits[] = {"CURLOPT_PROTOCOLS_STR", "CURLOPT_REDIR_PROTOCOLS_STR", "CURLOPT_MAXREDIRS",
                            "CURLOPT_SSL_VERIFYPEER", "CURLOPT_SSL_VERIFYHOST",   "CURLOPT_CAINFO",
                            "CURLOPT_CAPATH",         "CURLOPT_TIMEOUT_MS",       "CURLOPT_CONNECTTIMEOUT_MS",
                            "CURLOPT_MAXFILESIZE_LARGE", "CURLOPT_NOPROXY",       "CURLOPT_URL"};
    for (const char* option : limits) {
        SCOPED_TRACE(option);
        HttpClient::SetOptionFault([option](std::string_view name) { return name == option; });
        auto res = Get(srv->Url("/echo"));
        EXPECT_EQ(res.error, HttpError::InvalidRequest) << res.Describe();
        EXPECT_NE(res.errorText.find(option), std::string::npos) << res.errorText;
        EXPECT_FALSE(res.Succeeded());
    }
    EXPECT_EQ(echoHits, 0);
    HttpClient::SetOptionFault({});
    EXPECT_TRUE(Get(srv->Url("/echo")).Succeeded());
    EXPECT_EQ(echoHits, 1);
}

// The player's no-proxy list is kept beside the client's own (loopback) one. The "proxy" is
// a plain server on 127.0.0.1; the target 127.0.0.2 (loopback too) has nothing listening,
// so a request that bypasses the proxy is refused there.
TEST_F(HttpClientTest, ThePlayersNoProxyListIsRespected) {
    engine::testing::TestHttpServer proxy(dataDir / "proxy", false);
    std::atomic<int> proxied{0};
    proxy.server().Get(".*", [&](const httplib::Request&, httplib::Response& res) {
        ++proxied;
        res.set_content("proxied", "text/plain");
    });
    proxy.Start();
    engine::testing::ScopedEnv env({"http_proxy", "https_proxy", "no_proxy", "NO_PROXY"});
    struct Case {
        const char* lower;  // no_proxy; nullptr: unset
        const char* upper;  // NO_PROXY
        bool viaProxy;
    };
    const Case cases[] = {
        {nullptr, nullptr, true},
        {nullptr, "example.org", true},
        {nullptr, "127.0.0.2", false},
        {"127.0.0.2", nullptr, false},
        {nullptr, "example.org,127.0.0.2", false},
        {nullptr, "*", false},
    };
    const std::string target = "http://127.0.0.2:" + std::to_string(proxy.port) + "/x";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lower ? c.lower : "-") + " / " + (c.upper ? c.upper : "-"));
        const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.port);
        env.Set("http_proxy", proxyUrl.c_str());
        env.Set("https_proxy", proxyUrl.c_str());
        env.Set("no_proxy", c.lower);
        env.Set("NO_PROXY", c.upper);
        const int before = proxied;
        auto res = Get(target);
        if (c.viaProxy) {
            EXPECT_TRUE(res.Succeeded()) << res.Describe();
            EXPECT_EQ(res.body, "proxied");
            EXPECT_EQ(proxied, before + 1);
        } else {
            EXPECT_EQ(res.error, HttpError::Connection) << res.Describe();
            EXPECT_EQ(proxied, before);
        }
        // The client's own loopback exceptions still hold (an https request through this
        // "proxy" would fail: it does not tunnel).
        EXPECT_TRUE(Get(srv->Url("/echo")).Succeeded());
    }
}

TEST_F(HttpClientTest, CancellingEndsARequestWaitingOnASilentServer) {
    std::promise<platform::HttpResponse> got;
    HttpRequest r;
    r.url = srv->Url("/stall");
    r.timeout = std::chrono::hours(1);  // only the cancel can end it
    HttpClient::Get(r, [&got](platform::HttpResponse res) { got.set_value(std::move(res)); });
    // Waits until the request is inside the server's handler. Without this the cancel could come
    // before the request was under way, and the waiting case would go untested.
    srv->WaitForStalled(1);
    EXPECT_EQ(HttpClient::Running(), 1u);
    HttpClient::CancelAll();
    // The callback is called for a cancelled request too, otherwise this would block for ever.
    auto res = got.get_future().get();
    EXPECT_EQ(res.error, HttpError::Cancelled);
    EXPECT_EQ(HttpClient::Running(), 0u);
}

TEST_F(HttpClientTest, ACallbackThatThrowsIsLoggedNotFatal) {
    std::promise<void> after;
    HttpRequest r;
    r.url = srv->Url("/echo");
    HttpClient::Get(r, [](platform::HttpResponse) { throw std::runtime_error("handler broke"); });
    // The second request shows that the client still works beside a throwing callback. Its
    // completion says nothing about the first, which may still be running.
    HttpClient::Get(r, [&after](platform::HttpResponse) { after.set_value(); });
    after.get_future().get();
    HttpClient::CancelAll();  // joins the first worker too
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "handler broke"));
}

// The way out of the process while requests are in flight: each is cancelled and its
// worker joined before the sequence goes on, and nothing starts a thread afterwards.
TEST_F(HttpClientTest, TheShutdownSequenceCancelsAndJoinsRequestsInFlightAndRefusesNewOnes) {
    struct Case {
        const char* what;
        bool silent;   // a server that never answers the handshake, else one that stalls its answer
        bool trusted;  // its certificate in the trusted bundle, else the system's bundle
    };
    const Case cases[] = {
        {"handshake with a silent server, own bundle", true, true},
        {"handshake with a silent server, system bundle", true, false},
        {"answer held by the server", false, true},
    };
    // The server's own threads are all up once it has answered.
    ASSERT_TRUE(Get(srv->Url("/echo")).Succeeded());
    HttpClient::CancelAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::testing::SilentServer silent;
        HttpClient::SetCaFile(c.trusted ? srv->caFile : "");
        const int before = engine::testing::ThreadCount();
        std::promise<platform::HttpResponse> got;
        HttpRequest r;
        r.url = c.silent ? silent.Url("/config") : srv->Url("/stall");
        r.timeout = r.connectTimeout = std::chrono::hours(1);  // only the shutdown can end it
        HttpClient::Get(r, [&got](platform::HttpResponse res) { got.set_value(std::move(res)); });
        if (c.silent)
            silent.Accept();
        else
            srv->WaitForStalled(1);
        ASSERT_EQ(HttpClient::Running(), 1u);

        engine::Shutdown::Run();
        auto res = got.get_future().get();
        EXPECT_EQ(res.error, HttpError::Cancelled);
        EXPECT_EQ(HttpClient::Running(), 0u);
        EXPECT_LE(engine::testing::ThreadCountSettledTo(before), before);

        // Too late for a worker: the request ends at once, on this thread.
        bool refused = false;
        HttpClient::Get(r, [&](platform::HttpResponse late) {
            refused = late.error == HttpError::Cancelled;
        });
        EXPECT_TRUE(refused);
        EXPECT_EQ(HttpClient::Running(), 0u);

        // A fresh start fetches again.
        engine::ResetProcessState();
        HttpClient::SetCaFile(srv->caFile);
        EXPECT_TRUE(Get(srv->Url("/echo")).Succeeded());
        HttpClient::CancelAll();
    }
}

}  // namespace
