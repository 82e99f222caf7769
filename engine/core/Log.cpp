/*
 * Sends log entries to stderr and keeps a capped in-memory copy that can be searched. The entries,
 * the stderr switch and the mutex are function-local statics, built on first use, so logging also
 * works from another file's static initialiser. Each Log method here locks the mutex before
 * touching the other two; it is not recursive, so none may call another while holding it.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {
std::mutex& Mutex() {
    static std::mutex m;
    return m;
}
std::vector<LogEntry>& Store() {
    static std::vector<LogEntry> v;
    return v;
}
bool& StderrFlag() {
    // The environment is read once, on first use: unset means on, otherwise the first character
    // decides, so "0" and an empty value mean off.
    static bool on = [] {
        const char* e = std::getenv("ZK_LOG_STDERR");
        return e ? e[0] == '1' : true;
    }();
    return on;
}
constexpr size_t kMaxCaptured = 100000;  // a runaway logger must not eat the memory
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    std::lock_guard<std::mutex> lock(Mutex());
    // Once the capture is full, new entries are dropped from it but can still reach stderr.
    if (Store().size() < kMaxCaptured) Store().push_back({level, std::string(text)});
    if (StderrFlag()) {
        const char* tag = level == LogLevel::Vorbose ? "verbose"
                          : level == LogLevel::Info  ? "info"
                          : level == LogLevel::Warning ? "warning"
                                                       : "error";
        // A string_view need not end in a null, so its length is passed along.
        std::fprintf(stderr, "[%s] %.*s\n", tag, static_cast<int>(text.size()), text.data());
    }
}

void Log::SetStderr(bool on) {
    std::lock_guard<std::mutex> lock(Mutex());
    StderrFlag() = on;
}
bool Log::StderrEnabled() {
    std::lock_guard<std::mutex> lock(Mutex());
    return StderrFlag();
}
std::vector<LogEntry> Log::Captured() {
    std::lock_guard<std::mutex> lock(Mutex());
    return Store();
}
void Log::ClearCapture() {
    std::lock_guard<std::mutex> lock(Mutex());
    Store().clear();
}
size_t Log::Count(LogLevel level) {
    std::lock_guard<std::mutex> lock(Mutex());
    size_t n = 0;
    for (auto& e : Store()) n += e.level == level;
    return n;
}
bool Log::Contains(LogLevel level, std::string_view text) {
    std::lock_guard<std::mutex> lock(Mutex());
    for (auto& e : Store())
        if (e.level == level && e.text.find(text) != std::string::npos) return true;
    return false;
}
bool Log::Contains(std::string_view text) {
    std::lock_guard<std::mutex> lock(Mutex());
    for (auto& e : Store())
        if (e.text.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace engine
