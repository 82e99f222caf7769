/*
 * Keeps recent log entries in a process-wide queue bounded by bytes and, when enabled, prints them
 * to stderr as they arrive. Write stores an entry, drops the oldest ones over the limit, then
 * prints; the query functions scan or copy what is still held. One mutex guards the queue, its
 * byte total and the stderr switch, while Quote works on its arguments alone and takes no lock.
 * Callers run outside text through Quote before passing it to Write, which stores text unchanged.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <cstdlib>
#include <deque>

namespace engine {

namespace {
// Built on first use, so logging during another file's static initialization works. It is not
// recursive: code holding it must not call a Log function that locks.
std::mutex& Mutex() {
    static std::mutex m;
    return m;
}
struct Capture {
    std::deque<LogEntry> entries;
    size_t bytes = 0;
};
Capture& Store() {
    static Capture c;
    return c;
}
// Depends only on the stored text, so eviction subtracts exactly what Write added.
size_t Cost(const LogEntry& e) { return sizeof(LogEntry) + e.text.size(); }
bool& StderrFlag() {
    // The environment is read once, at first use. Unset means on; a set value means on only if it
    // starts with '1', so an empty one turns output off.
    static bool on = [] {
        const char* e = std::getenv("ZK_LOG_STDERR");
        return e ? e[0] == '1' : true;
    }();
    return on;
}
// The length of the UTF-8 sequence starting at s[i] (a C1 control counts as invalid: a
// terminal may act on it); 0 when the bytes there are not one.
size_t Utf8Length(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
    // Checked before the continuation bytes are read, so a sequence cut off by the end of s is
    // never read past it.
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((b(i + k) & 0xc0) != 0x80) return 0;
    if (n == 2 && c == 0xc2 && b(i + 1) < 0xa0) return 0;           // U+0080..U+009F
    if (n == 3 && c == 0xe0 && b(i + 1) < 0xa0) return 0;           // overlong
    // For example, ed a0 80 would decode to U+D800, which UTF-8 does not allow.
    if (n == 3 && c == 0xed && b(i + 1) >= 0xa0) return 0;          // surrogates
    if (n == 4 && c == 0xf0 && b(i + 1) < 0x90) return 0;           // overlong
    if (n == 4 && c == 0xf4 && b(i + 1) >= 0x90) return 0;          // past U+10FFFF
    return n;
}
}  // namespace

std::string Log::Quote(std::string_view outside, size_t maxBytes) {
    static const char* hex = "0123456789abcdef";
    std::string out = "\"";
    size_t i = 0;
    // maxBytes counts input bytes, so escapes can make the result longer: one 0x1b byte becomes
    // the four characters \x1b.
    while (i < outside.size() && i < maxBytes) {
        const unsigned char c = static_cast<unsigned char>(outside[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else if (c >= 0x80) {
            const size_t n = Utf8Length(outside, i);
            // With maxBytes 2, the three bytes 61 c3 a9 stop at i = 1, giving "a"... (3 bytes). An
            // invalid byte is escaped alone and the next is judged afresh.
            if (n == 0 || i + n > maxBytes) {
                if (n != 0) break;  // a character the cut would split is left out whole
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out.append(outside.substr(i, n));
                i += n;
                continue;
            }
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    out += '"';
    if (i < outside.size()) out += "... (" + std::to_string(outside.size()) + " bytes)";
    return out;
}

void Log::Write(LogLevel level, std::string_view text) {
    std::lock_guard<std::mutex> lock(Mutex());
    Capture& c = Store();
    c.entries.push_back({level, std::string(text)});
    c.bytes += Cost(c.entries.back());
    // An entry that alone exceeds the limit is evicted too, leaving the capture empty, though it
    // is still printed below.
    while (c.bytes > MaxCapturedBytes && !c.entries.empty()) {
        c.bytes -= Cost(c.entries.front());
        c.entries.pop_front();
    }
    if (StderrFlag()) {
        const char* tag = level == LogLevel::Vorbose ? "verbose"
                          : level == LogLevel::Info  ? "info"
                          : level == LogLevel::Warning ? "warning"
                                                       : "error";
        // The precision is needed because a string_view need not end in a null byte.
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
    return {Store().entries.begin(), Store().entries.end()};
}
void Log::ClearCapture() {
    std::lock_guard<std::mutex> lock(Mutex());
    Store().entries.clear();
    Store().bytes = 0;
}
size_t Log::Count(LogLevel level) {
    std::lock_guard<std::mutex> lock(Mutex());
    size_t n = 0;
    for (auto& e : Store().entries) n += e.level == level;
    return n;
}
bool Log::Contains(LogLevel level, std::string_view text) {
    std::lock_guard<std::mutex> lock(Mutex());
    for (auto& e : Store().entries)
        if (e.level == level && e.text.find(text) != std::string::npos) return true;
    return false;
}
bool Log::Contains(std::string_view text) {
    std::lock_guard<std::mutex> lock(Mutex());
    for (auto& e : Store().entries)
        if (e.text.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace engine
