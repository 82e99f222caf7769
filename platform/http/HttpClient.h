#pragma once
// The one HTTP client: GET over libcurl on a worker thread, never on the caller's.
//
//   platform::HttpRequest r;
//   r.url = "https://example.org/config.json";
//   r.query = {{"bundle_id", "com.zentrik.ropehero"}};
//   platform::HttpClient::Get(r, [](platform::HttpResponse res) { ... });  // worker thread
//   std::future<platform::HttpResponse> f = platform::HttpClient::GetAsync(r);
//
// TLS peers are always verified (certificate chain and host name); the only thing a caller
// or a test may change is which CA bundle is trusted (SetCaFile). Only http and https are
// spoken, also after a redirect, and an https request is only ever redirected to https: its
// answer never comes over plain HTTP (InsecureRedirect). Every request has a total time
// limit, a body size limit and a redirect limit; exceeding one is an error, never a
// truncated success. A libcurl that does not take one of the options (an old one lacks the
// protocol limits) fetches nothing: InvalidRequest, naming the option.
//
// Callbacks run on the worker thread: a caller that touches the scene or a service hands
// the result to the main thread first (zk::MainThreadActionContainer). A process-state
// reset cancels every request still running and waits for its worker; their callbacks
// then receive HttpError::Cancelled. So does the process's shutdown sequence
// (engine/core/Shutdown.h), first of all; a request made after it ends at once with
// Cancelled, its callback run on the caller's thread, and starts no thread.
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

enum class HttpError {
    None,             // an answer arrived; see status for what the server said
    InvalidRequest,   // unusable address or scheme other than http/https
    Timeout,          // the total time limit passed
    Connection,       // name lookup, refused or reset connection
    Tls,              // handshake failed or the peer's certificate was not trusted
    TooManyRedirects,
    InsecureRedirect, // an https request was redirected to another scheme
    TooLarge,         // the body exceeded maxBodyBytes
    Cancelled,        // cancelled by the caller or by a process-state reset
    Other
};
const char* ToString(HttpError e);

struct HttpRequest {
    std::string url;
    // Appended to the url, percent-encoded, in this order.
    std::vector<std::pair<std::string, std::string>> query;
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::milliseconds timeout{30000};
    std::chrono::milliseconds connectTimeout{10000};
    size_t maxBodyBytes = 1 << 20;
    int maxRedirects = 5;
};

struct HttpResponse {
    HttpError error = HttpError::None;
    std::string errorText;  // empty when error is None
    long status = 0;        // HTTP status of the final answer; 0 when none arrived
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // of the final answer, names lower-cased
    std::string effectiveUrl;  // where the final answer came from

    // An answer with a 2xx status.
    bool Succeeded() const { return error == HttpError::None && status >= 200 && status < 300; }
    // "HTTP 500", "Timeout: ...": what went wrong, for logs and reports.
    std::string Describe() const;
};

class HttpClient {
public:
    using Callback = std::function<void(HttpResponse)>;

    // Starts the request on its own worker thread; done runs there when it ends.
    static void Get(HttpRequest request, Callback done);
    static std::future<HttpResponse> GetAsync(HttpRequest request);

    // The CA bundle trusted for TLS (a PEM file), then the only one: the system's bundle and
    // CA folder are not consulted. Empty: the system's.
    static void SetCaFile(std::string path);
    static std::string CaFile();

    // Receives libcurl's informational notes of requests started from now on ("CAfile: …",
    // "Connected to …"), on the worker threads; for diagnosing a connection. Never headers
    // or bodies. Empty: none.
    using Trace = std::function<void(std::string_view note)>;
    static void SetTrace(Trace trace);

    // For tests: libcurl is taken to refuse each option (by its name, "CURLOPT_MAXREDIRS") for
    // which fault returns true, as an older libcurl refuses one it does not know.
    using OptionFault = std::function<bool(std::string_view option)>;
    static void SetOptionFault(OptionFault fault);

    // Cancels every running request and waits for their workers to end.
    static void CancelAll();
    // Requests still running.
    static size_t Running();

    // The url with the query appended ("?a=1&b=x%20y", or "&" when it already has one).
    static std::string BuildUrl(const HttpRequest& request);
};

}  // namespace platform
