#pragma once
// The desktop's way of opening an address: the user's browser through `xdg-open`, started
// with posix_spawn and an argument vector (never a shell), so nothing in the address can
// become a command. Only http and https addresses are opened; anything else (file:, a
// market: or mailto: link meant for a phone, an address starting with "-") is refused and
// logged. What is opened holds only the characters an address may (engine::EscapeUrl: the
// rest percent-encoded), since the browser's handler may be less careful than xdg-open; the
// log names it without its query, which may carry the advertising id.
//
//   engine::Application::SetUrlOpener(platform::DesktopUrlOpener::Opener());
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace platform {

class DesktopUrlOpener {
public:
    // "http://" or "https://" (scheme in any case) followed by at least one character, and
    // no control characters or spaces anywhere.
    static bool IsOpenable(std::string_view url);

    explicit DesktopUrlOpener(std::string program = "xdg-open") : program_(std::move(program)) {}

    // Starts the program with the address as its only argument; it is reaped by a later
    // Open once it has ended (no thread waits for it). False (logged) when the address is
    // refused or the program cannot start.
    bool Open(const std::string& url) const;
    // The same without reaping: the child's process id, or -1. The caller waits for it.
    pid_t Spawn(const std::string& url) const;

    // What the app installs as engine::Application's opener.
    static std::function<void(const std::string&)> Opener(std::string program = "xdg-open");

private:
    std::string program_;
};

}  // namespace platform
