#pragma once
// The engine log: three levels, to stderr and to an in-memory capture tests assert on.
// Never pass secrets (passwords, keys, tokens) to it. Text from outside (a server's answer,
// a served title, a file's content) goes in through Log::Quote, so it cannot move the
// terminal's cursor, forge a line of its own or flood the log.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Format.h"

namespace engine {

// Vorbose is detail a module writes only when asked to (the storage at
// zk::StorageLogLevel Vorbose); the numbers are the storage setting's.
enum class LogLevel { Vorbose = 0, Info = 1, Warning = 2, Error = 3 };

struct LogEntry {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    template <class... A>
    static void InfoF(std::string_view fmt, const A&... a) { Info(Format(fmt, a...)); }
    template <class... A>
    static void WarningF(std::string_view fmt, const A&... a) { Warning(Format(fmt, a...)); }
    template <class... A>
    static void ErrorF(std::string_view fmt, const A&... a) { Error(Format(fmt, a...)); }

    static void Write(LogLevel level, std::string_view text);

    // Outside text as one quoted piece of a log line: "..." with \" and \\, control characters
    // (C1 ones too) and bytes that are not UTF-8 written as \n, \r, \t or \xNN, and cut after
    // maxBytes of its bytes with the whole length said: "abc"... (1048576 bytes).
    static std::string Quote(std::string_view outside, size_t maxBytes = 256);

    // The capture keeps at most this many bytes of text (and bookkeeping); the oldest
    // entries go first.
    static constexpr size_t MaxCapturedBytes = size_t{8} << 20;

    // stderr output; off in tests by default (ZK_LOG_STDERR=1 turns it on).
    static void SetStderr(bool on);
    static bool StderrEnabled();

    // The capture keeps the latest entries (up to MaxCapturedBytes) until cleared; tests read it.
    static std::vector<LogEntry> Captured();
    static void ClearCapture();
    static size_t Count(LogLevel level);
    // True when an entry of this level contains the text.
    static bool Contains(LogLevel level, std::string_view text);
    static bool Contains(std::string_view text);
};

}  // namespace engine
