#include "platform/url/UrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Url.h"

extern char** environ;

namespace platform {

namespace {
// The prefix must be given in lower case, as only s is folded, and only for ASCII letters.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The scheme alone, for the log: the rest of a refused address may carry personal data.
std::string SchemeOf(std::string_view url) {
    auto colon = url.find(':');
    // Without a colon, with one in first place, or with a scheme over 32 characters, the log gets
    // "none".
    if (colon == std::string_view::npos || colon == 0 || colon > 32) return "none";
    std::string s(url.substr(0, colon));
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
              c == '.'))
            return "none";
    return s;
}
}  // namespace

bool DesktopUrlOpener::IsOpenable(std::string_view url) {
    size_t rest = 0;
    if (StartsWithNoCase(url, "https://")) {
        rest = 8;
    } else if (StartsWithNoCase(url, "http://")) {
        rest = 7;
    } else {
        return false;
    }
    if (url.size() <= rest) return false;
    // As unsigned char, bytes from 0x80 up pass; as signed ones they would compare below 0x20.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

pid_t DesktopUrlOpener::Spawn(const std::string& url) const {
    if (!IsOpenable(url)) {
        engine::Log::Warning("OpenURL: refused an address that is not http(s) (scheme " + SchemeOf(url) + ")");
        return -1;
    }
    // xdg-open hands the address on to whatever handles the scheme: it gets only characters
    // an address may hold.
    const std::string safe = engine::EscapeUrl(url);
    std::vector<char*> argv{const_cast<char*>(program_.c_str()), const_cast<char*>(safe.c_str()), nullptr};
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, program_.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        engine::Log::Warning("OpenURL: cannot start " + program_ + ": " + std::strerror(rc));
        return -1;
    }
    engine::Log::Info("OpenURL: " + engine::UrlForLog(safe));
    return pid;
}

namespace {
// The programs Open started and nobody has waited for yet. xdg-open returns once the browser
// has the address; each later Open reaps those that have ended, without a thread of its own
// that could outlive the game. One still running when the game ends is the system's to reap.
struct Started {
    std::mutex mutex;
    std::vector<pid_t> pids;

    void ReapEnded() {
        std::lock_guard<std::mutex> lock(mutex);
        std::erase_if(pids, [](pid_t pid) {
            int status = 0;
            pid_t r;
            while ((r = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
            }
            return r != 0;  // ended and reaped, or no longer ours to wait for
        });
    }
    void Add(pid_t pid) {
        std::lock_guard<std::mutex> lock(mutex);
        pids.push_back(pid);
    }
};
Started& StartedPrograms() {
    static Started s;
    return s;
}
}  // namespace

bool DesktopUrlOpener::Open(const std::string& url) const {
    StartedPrograms().ReapEnded();
    pid_t pid = Spawn(url);
    if (pid < 0) return false;
    StartedPrograms().Add(pid);
    return true;
}

std::function<void(const std::string&)> DesktopUrlOpener::Opener(std::string program) {
    DesktopUrlOpener opener(std::move(program));
    // The lambda owns a copy of the opener, so it stays valid after this function returns, and it
    // drops Open's result.
    return [opener](const std::string& url) { opener.Open(url); };
}

}  // namespace platform
