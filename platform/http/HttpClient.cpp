#include "platform/http/HttpClient.h"

// The calls go through the table of functions below, not through curl's checking macros.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/core/Event.h"
#include "engine/core/ProcessInstance.h"
#include "engine/core/SharedLibrary.h"
#include "engine/core/Shutdown.h"
#include "engine/core/Url.h"

namespace platform {

const char* ToString(HttpError e) {
    switch (e) {
        case HttpError::None: return "None";
        case HttpError::InvalidRequest: return "InvalidRequest";
        case HttpError::Timeout: return "Timeout";
        case HttpError::Connection: return "Connection";
        case HttpError::Tls: return "Tls";
        case HttpError::TooManyRedirects: return "TooManyRedirects";
        case HttpError::InsecureRedirect: return "InsecureRedirect";
        case HttpError::TooLarge: return "TooLarge";
        case HttpError::Cancelled: return "Cancelled";
        case HttpError::Other: return "Other";
    }
    return "Other";
}

std::string HttpResponse::Describe() const {
    // A 404 is a completed exchange, so it reads "HTTP 404"; a transfer that failed shows its
    // error name and text instead.
    if (error != HttpError::None) return std::string(ToString(error)) + ": " + errorText;
    return "HTTP " + std::to_string(status);
}

namespace {

// libcurl is opened with the first request, not at start-up: with the TLS, SSH, LDAP and
// Kerberos libraries it pulls in, and their set-up at load time, it cost every launch
// about 30 ms before the first frame. Its soname has been libcurl.so.4 since 2006.
#define ZK_CURL_FUNCTIONS(X)                                                                \
    X(curl_global_init) X(curl_easy_init) X(curl_easy_cleanup) X(curl_easy_setopt)          \
    X(curl_easy_getinfo) X(curl_easy_strerror) X(curl_slist_append) X(curl_slist_free_all)  \
    X(curl_multi_init) X(curl_multi_add_handle) X(curl_multi_remove_handle)                 \
    X(curl_multi_perform) X(curl_multi_info_read) X(curl_multi_poll) X(curl_multi_wakeup)   \
    X(curl_multi_cleanup)

struct CurlLibrary {
// decltype takes each pointer's type from curl's own declaration, so the one list above drives
// both the fields and their lookup. A curl function called through the table must be in that list.
#define ZK_CURL_POINTER(name) decltype(&::name) name = nullptr;
    ZK_CURL_FUNCTIONS(ZK_CURL_POINTER)
#undef ZK_CURL_POINTER
    std::string error;  // empty once every function is found and the library is set up
};

// Opened and set up once per process; it then stays loaded.
const CurlLibrary& Curl() {
    // Initialised once even when several workers arrive together, as C++ guarantees for a local
    // static. A failure is kept as well: later requests get the same error without another try.
    static const CurlLibrary curl = [] {
        CurlLibrary c;
        const engine::SharedLibrary lib("libcurl.so.4");
        if (!lib.IsOpen()) {
            c.error = "libcurl is not available: " + lib.Reason();
            return c;
        }
#define ZK_CURL_RESOLVE(name)                                                               \
    if (!lib.Find(#name, c.name)) {                                                         \
        c.error = "libcurl is not available: it has no " #name;                             \
        return c;                                                                           \
    }
        ZK_CURL_FUNCTIONS(ZK_CURL_RESOLVE)
#undef ZK_CURL_RESOLVE
        if (c.curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) c.error = "libcurl could not be set up";
        return c;
    }();
    return curl;
}


// What a worker shares with whoever cancels it: the flag, and the transfer's multi handle
// so a cancel wakes a transfer that is waiting on a silent server at once.
struct Control {
    std::atomic<bool> cancel{false};
    // Set by the worker as its last step, after the callback; Reap joins only workers that have
    // set it.
    std::atomic<bool> finished{false};
    std::mutex mutex;
    CURLM* multi = nullptr;

    void Cancel() {
        // The flag goes first. Run publishes multi before it first tests the flag, so a cancel
        // that comes too early to find multi is still seen by that test, and a later one wakes the
        // poll.
        cancel.store(true);
        std::lock_guard<std::mutex> lock(mutex);
        if (multi) Curl().curl_multi_wakeup(multi);
    }
};

struct Worker {
    std::thread thread;
    std::shared_ptr<Control> control = std::make_shared<Control>();
};

struct Workers {
    std::mutex mutex;
    std::list<Worker> running;
    std::string caFile;
    HttpClient::Trace trace;
    HttpClient::OptionFault optionFault;
    bool closed = false;  // the process is on its way out: no new workers

    ~Workers() { CancelAndJoin(); }

    // Joins the workers that have ended; the caller holds the lock.
    void Reap() {
        for (auto it = running.begin(); it != running.end();) {
            if (it->control->finished.load()) {
                if (it->thread.joinable()) it->thread.join();
                it = running.erase(it);
            } else {
                ++it;
            }
        }
    }
    // A worker inside a TLS handshake or waiting on a silent server wakes at once; one
    // loading the CA bundle finishes that load first (it cannot be interrupted).
    void CancelAndJoin(bool close = false) {
        std::list<Worker> all;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (close) closed = true;
            all.swap(running);
        }
        for (auto& w : all) w.control->Cancel();
        for (auto& w : all)
            if (w.thread.joinable()) w.thread.join();
    }

    // Last: destroyed first, while what the stop uses is still there.
    engine::Shutdown::Hook shutdown{engine::ShutdownStage::Requests, "HTTP requests",
                                    [this] { CancelAndJoin(true); }};
};

// A reset destroys it: running requests are cancelled and their workers joined.
Workers& W() { return engine::ProcessInstance<Workers, HttpClient>::Get(); }

struct Transfer {
    const HttpRequest* request;
    HttpResponse* response;
    Control* control;
    bool tooLarge = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // With a limit of 10 and 8 bytes held, 2 more are accepted and 3 more stop the transfer.
    // tooLarge is kept apart because curl reports this only as a write error, which Classify would
    // turn into Other.
    if (t->response->body.size() + n > t->request->maxBodyBytes) {
        t->tooLarge = true;
        return 0;  // stops the transfer with a write error
    }
    t->response->body.append(data, n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        t->response->headers.clear();  // a new answer (after a redirect) starts
        return n;
    }
    auto colon = line.find(':');
    // Passes over lines such as the blank one that ends the headers. The full n is returned
    // because curl takes a different count as a failure.
    if (colon == std::string::npos) return n;
    std::string name = line.substr(0, colon);
    // HTTP header names ignore case, so they are stored in lower case while the value stays as
    // sent: "Content-Type: Text/HTML" becomes content-type and Text/HTML.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    size_t v = line.find_first_not_of(" \t", colon + 1);
    t->response->headers.emplace_back(name, v == std::string::npos ? "" : line.substr(v));
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero result makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK, the same code
    // Run sets when it sees the flag itself; Classify maps it to Cancelled.
    return static_cast<Transfer*>(user)->control->cancel.load() ? 1 : 0;
}

HttpError Classify(CURLcode c) {
    switch (c) {
        case CURLE_OK: return HttpError::None;
        case CURLE_OPERATION_TIMEDOUT: return HttpError::Timeout;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
        case CURLE_BAD_FUNCTION_ARGUMENT: return HttpError::InvalidRequest;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE: return HttpError::Connection;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return HttpError::Tls;
        case CURLE_TOO_MANY_REDIRECTS: return HttpError::TooManyRedirects;
        case CURLE_FILESIZE_EXCEEDED: return HttpError::TooLarge;
        case CURLE_ABORTED_BY_CALLBACK: return HttpError::Cancelled;
        default: return HttpError::Other;
    }
}

// Runs the transfer through a multi handle so that Control::Cancel can wake it.
CURLcode Run(CURL* easy, Control& control) {
    CURLM* multi = Curl().curl_multi_init();
    if (!multi) return CURLE_OUT_OF_MEMORY;
    Curl().curl_multi_add_handle(multi, easy);
    {
        std::lock_guard<std::mutex> lock(control.mutex);
        control.multi = multi;
    }
    CURLcode result = CURLE_OK;
    bool done = false;
    while (!done) {
        if (control.cancel.load()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        int still = 0;
        if (Curl().curl_multi_perform(multi, &still) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* m = Curl().curl_multi_info_read(multi, &queued)) {
            if (m->msg == CURLMSG_DONE) {
                result = m->data.result;
                done = true;
            }
        }
        // Waits for socket activity, a wakeup from Cancel, or at most 1000 ms, and then the loop
        // tests the flag again.
        if (!done) Curl().curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    {
        // Withdrawn under the lock before the cleanup below, so a Cancel after this finds null and
        // does not touch a destroyed handle.
        std::lock_guard<std::mutex> lock(control.mutex);
        control.multi = nullptr;
    }
    Curl().curl_multi_remove_handle(multi, easy);
    Curl().curl_multi_cleanup(multi);
    return result;
}

// The loopback addresses never go through a proxy, and neither does what the player lists
// in no_proxy / NO_PROXY (setting the option makes libcurl ignore those variables).
std::string NoProxyList() {
    const char* own = "localhost,127.0.0.1,::1";
    const char* player = std::getenv("no_proxy");
    if (!player || !*player) player = std::getenv("NO_PROXY");
    if (!player || !*player) return own;
    if (std::string_view(player) == "*") return "*";
    return std::string(player) + "," + own;
}

// What a request takes along from the client's settings when it starts.
struct Settings {
    std::string caFile;
    HttpClient::Trace trace;
    HttpClient::OptionFault optionFault;
};

// libcurl's own notes only: headers and bodies may carry secrets and are never passed on.
int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    if (type != CURLINFO_TEXT) return 0;
    std::string_view text(data, size);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    engine::SafeCall("HttpClient trace", [&] { (*static_cast<const HttpClient::Trace*>(user))(text); });
    return 0;
}

HttpResponse Perform(const HttpRequest& request, const Settings& settings, Control& control) {
    const std::string& caFile = settings.caFile;
    HttpResponse res;
    const std::string url = HttpClient::BuildUrl(request);
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        res.error = HttpError::InvalidRequest;
        res.errorText = "only http and https addresses are fetched";
        return res;
    }
    if (!Curl().error.empty()) {
        res.error = HttpError::Other;
        res.errorText = Curl().error;
        return res;
    }
    std::unique_ptr<CURL, void (*)(CURL*)> curl(Curl().curl_easy_init(), Curl().curl_easy_cleanup);
    if (!curl) {
        res.error = HttpError::Other;
        res.errorText = "libcurl could not start a transfer";
        return res;
    }
    CURL* h = curl.get();
    const bool https = url.rfind("https://", 0) == 0;
    Transfer t{&request, &res, &control};
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    for (auto& [name, value] : request.headers)
        headers = Curl().curl_slist_append(headers, (name + ": " + value).c_str());
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headerList(headers, Curl().curl_slist_free_all);

    // Every option is checked: libcurl is opened at run time, and one that does not know an
    // option (the *_PROTOCOLS_STR ones before 7.85) would otherwise fetch without that limit.
    // A request whose options are not all taken is not fetched.
    std::string refused;
    auto set = [&](CURLoption option, const char* name, auto value) {
        if (!refused.empty()) return;
        CURLcode rc = settings.optionFault && settings.optionFault(name)
                          ? CURLE_UNKNOWN_OPTION
                          : Curl().curl_easy_setopt(h, option, value);
        if (rc != CURLE_OK) refused = std::string(name) + " (" + Curl().curl_easy_strerror(rc) + ")";
    };
#define ZK_SET(option, value) set(option, #option, value)
    ZK_SET(CURLOPT_URL, url.c_str());
    ZK_SET(CURLOPT_HTTPGET, 1L);
    ZK_SET(CURLOPT_ERRORBUFFER, static_cast<char*>(errbuf));
    ZK_SET(CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for timeouts
    ZK_SET(CURLOPT_PROTOCOLS_STR, "http,https");
    // Once a request is https, a redirect may not take its answer to plain HTTP.
    ZK_SET(CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    ZK_SET(CURLOPT_FOLLOWLOCATION, 1L);
    ZK_SET(CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, request.maxRedirects)));
    ZK_SET(CURLOPT_SSL_VERIFYPEER, 1L);
    ZK_SET(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty()) {
        // Instead of the system's store, not beside it: libcurl would still trust its
        // default CA folder.
        ZK_SET(CURLOPT_CAINFO, caFile.c_str());
        ZK_SET(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    if (settings.trace) {
        ZK_SET(CURLOPT_DEBUGFUNCTION, OnDebug);
        ZK_SET(CURLOPT_DEBUGDATA, static_cast<const void*>(&settings.trace));
        ZK_SET(CURLOPT_VERBOSE, 1L);
    }
    ZK_SET(CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, request.timeout.count())));
    ZK_SET(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<long long>(1, request.connectTimeout.count())));
    ZK_SET(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    ZK_SET(CURLOPT_ACCEPT_ENCODING, "");  // the size limit counts decoded bytes
    const std::string noProxy = NoProxyList();
    ZK_SET(CURLOPT_NOPROXY, noProxy.c_str());
    ZK_SET(CURLOPT_USERAGENT, "Zentrik/1.0");
    ZK_SET(CURLOPT_HTTPHEADER, headers);
    ZK_SET(CURLOPT_WRITEFUNCTION, OnBody);
    ZK_SET(CURLOPT_WRITEDATA, static_cast<void*>(&t));
    ZK_SET(CURLOPT_HEADERFUNCTION, OnHeader);
    ZK_SET(CURLOPT_HEADERDATA, static_cast<void*>(&t));
    ZK_SET(CURLOPT_NOPROGRESS, 0L);
    ZK_SET(CURLOPT_XFERINFOFUNCTION, OnProgress);
    ZK_SET(CURLOPT_XFERINFODATA, static_cast<void*>(&t));
#undef ZK_SET
    if (!refused.empty()) {
        res.error = HttpError::InvalidRequest;
        res.errorText = "libcurl does not take the option " + refused + "; not fetched";
        return res;
    }

    CURLcode code = Run(h, control);
    long status = 0;
    Curl().curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    char* effective = nullptr;
    if (Curl().curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        res.effectiveUrl = effective;
    // Checked on what libcurl says it fetched, not only on the options it was given.
    const bool downgraded = https && code == CURLE_OK && res.effectiveUrl.rfind("https://", 0) != 0;
    if (code == CURLE_OK && !downgraded) {
        res.status = status;
        return res;
    }
    // https itself is spoken: for an https request only a redirect can meet another scheme.
    if (downgraded || (https && code == CURLE_UNSUPPORTED_PROTOCOL)) {
        res.error = HttpError::InsecureRedirect;
        res.errorText = "an https request was redirected to an address that is not https; its answer is refused";
        res.body.clear();
        res.headers.clear();
        return res;
    }
    res.error = t.tooLarge ? HttpError::TooLarge : Classify(code);
    if (res.error == HttpError::TooLarge)
        res.errorText = "body larger than " + std::to_string(request.maxBodyBytes) + " bytes";
    else if (res.error == HttpError::Cancelled)
        res.errorText = "request cancelled";
    else
        res.errorText = errbuf[0] ? errbuf : Curl().curl_easy_strerror(code);
    res.body.clear();
    return res;
}

}  // namespace

std::string HttpClient::BuildUrl(const HttpRequest& request) {
    std::string url = request.url;
    // With a=1 and b=2, an address ending in /p gets ?a=1&b=2 added, and one ending in /p?x=0 gets
    // &a=1&b=2.
    bool first = url.find('?') == std::string::npos;
    for (auto& [k, v] : request.query) {
        url += first ? '?' : '&';
        first = false;
        url += engine::EscapeUrlComponent(k) + "=" + engine::EscapeUrlComponent(v);
    }
    return url;
}

void HttpClient::Get(HttpRequest request, Callback done) {
    Workers& w = W();
    std::unique_lock<std::mutex> lock(w.mutex);
    if (w.closed || engine::Shutdown::Closed()) {
        // No thread may start on the way out; the request ends here, on the caller's thread.
        lock.unlock();
        HttpResponse res;
        res.error = HttpError::Cancelled;
        res.errorText = "the process is shutting down";
        if (done) engine::SafeCall("HttpClient callback", [&] { done(std::move(res)); });
        return;
    }
    w.Reap();
    Worker& worker = w.running.emplace_back();
    worker.thread = std::thread([request = std::move(request), done = std::move(done),
                                 settings = Settings{w.caFile, w.trace, w.optionFault}, control = worker.control] {
        HttpResponse res = Perform(request, settings, *control);
        if (done) engine::SafeCall("HttpClient callback", [&] { done(std::move(res)); });
        control->finished.store(true);
    });
}

std::future<HttpResponse> HttpClient::GetAsync(HttpRequest request) {
    // Shared because a std::promise can only be moved, while a std::function needs a callable it
    // can copy. Perform reports transfer failures as a value, so for those the future yields a
    // response with error set rather than an exception.
    auto promise = std::make_shared<std::promise<HttpResponse>>();
    auto future = promise->get_future();
    Get(std::move(request), [promise](HttpResponse res) { promise->set_value(std::move(res)); });
    return future;
}

void HttpClient::SetCaFile(std::string path) {
    std::lock_guard<std::mutex> lock(W().mutex);
    W().caFile = std::move(path);
}

std::string HttpClient::CaFile() {
    std::lock_guard<std::mutex> lock(W().mutex);
    return W().caFile;
}

void HttpClient::SetTrace(Trace trace) {
    std::lock_guard<std::mutex> lock(W().mutex);
    W().trace = std::move(trace);
}

void HttpClient::SetOptionFault(OptionFault fault) {
    std::lock_guard<std::mutex> lock(W().mutex);
    W().optionFault = std::move(fault);
}

void HttpClient::CancelAll() {
    // Find may give null, and then there is nothing to cancel. Otherwise this returns once the
    // workers it took have ended, callbacks included.
    if (auto* w = engine::ProcessInstance<Workers, HttpClient>::Find()) w->CancelAndJoin();
}

size_t HttpClient::Running() {
    std::lock_guard<std::mutex> lock(W().mutex);
    // Reaping first leaves only unfinished workers, so a request is counted until its callback has
    // returned.
    W().Reap();
    return W().running.size();
}

}  // namespace platform
