#include "platform/url/UrlOpener.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "engine/core/Application.h"
#include "engine/core/Url.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Threads.h"

namespace {

using engine::Log;
using engine::LogLevel;
using platform::DesktopUrlOpener;

struct OpenableCase {
    const char* url;
    bool openable;
};

TEST(UrlOpenerTest, OnlyHttpAndHttpsAddressesAreOpenable) {
    // The scheme may be in any case but needs "//" and something after it. Spaces and line breaks
    // are refused anywhere, and a leading dash would be read as an option by the program.
    const OpenableCase cases[] = {
        {"https://example.com/privacy", true},
        {"http://example.com", true},
        {"HTTPS://Example.com/a?b=c&d=e", true},
        {"https://", false},
        {"http:/example.com", false},
        {"file:///etc/passwd", false},
        {"market://details?id=com.example", false},
        {"mailto:someone@example.com", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"", false},
        {"https://example.com/a b", false},
        {"https://example.com/\nsecond", false},
        {" https://example.com", false},
    };
    for (const auto& c : cases) EXPECT_EQ(DesktopUrlOpener::IsOpenable(c.url), c.openable) << c.url;
}

class UrlOpenerSpawnTest : public engine::testing::EngineTest {
protected:
    // A stand-in for xdg-open that writes each argument it got on its own line.
    std::string FakeOpener() {
        auto script = dataDir / "fake-open";
        out = dataDir / "args.txt";
        // The temporary stream closes at the end of this statement. A script still open for
        // writing could not be executed.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out.string()
                              << "'\n";
        chmod(script.c_str(), 0755);
        return script.string();
    }
    std::string Args() {
        std::ifstream in(out);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static int Wait(pid_t pid) {
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        return status;
    }
    std::filesystem::path out;
};

TEST_F(UrlOpenerSpawnTest, TheAddressReachesTheProgramAsOneArgumentUntouchedByAnyShell) {
    DesktopUrlOpener opener(FakeOpener());
    // No shell acts on it, no second command runs, and what is not allowed in an address
    // ("\"", "|", "`", braces, non-ASCII) arrives percent-encoded.
    const std::string url = "https://example.com/p?a=1&b=$(touch${IFS}pwned)';touch'x\"|`id`";
    pid_t pid = opener.Spawn(url);
    ASSERT_GT(pid, 0);
    Wait(pid);
    EXPECT_EQ(Args(), "https://example.com/p?a=1&b=$(touch$%7BIFS%7Dpwned)';touch'x%22%7C%60id%60\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_TRUE(Log::Contains(LogLevel::Info, "OpenURL: https://example.com/p?..."));
    EXPECT_FALSE(Log::Contains("pwned"));
}

TEST(UrlOpenerEscapeTest, OnlyCharactersAnAddressMayHoldAreKept) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://example.com/a/b?c=d&e=f#g", "https://example.com/a/b?c=d&e=f#g"},
        {"https://[::1]:8080/x;p=1,2?q=(a)*+!$'~", "https://[::1]:8080/x;p=1,2?q=(a)*+!$'~"},
        {"https://example.com/a%20b%2Fc", "https://example.com/a%20b%2Fc"},              // escapes kept
        {"https://example.com/100%?x=%zz&y=%4", "https://example.com/100%25?x=%25zz&y=%254"},  // stray "%"
        {"https://example.com/\"q\"<>\\^`{|}", "https://example.com/%22q%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"https://example.com/gr\xc3\xbc\xc3\x9f" "e", "https://example.com/gr%C3%BC%C3%9Fe"},
        {"https://example.com/\xff\xfe\xc3", "https://example.com/%FF%FE%C3"},              // not UTF-8
    };
    for (auto [url, escaped] : cases) EXPECT_EQ(engine::EscapeUrl(url), escaped) << url;
}

TEST(UrlOpenerEscapeTest, LoggedAddressesLeaveOutQueryFragmentAndUser) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://example.com/store/app", "https://example.com/store/app"},
        {"https://t.example/c?advertising_id=ab-12&bundle_id=x", "https://t.example/c?..."},
        {"https://example.com/p#frag", "https://example.com/p?..."},
        {"https://me:secret@example.com/p", "https://example.com/p"},
        {"https://example.com?id=1", "https://example.com?..."},
        {"https://example.com/a@b?x=1", "https://example.com/a@b?..."},
    };
    for (auto [url, logged] : cases) EXPECT_EQ(engine::UrlForLog(url), logged) << url;
}

TEST_F(UrlOpenerSpawnTest, ARefusedAddressStartsNothingAndLogsOnlyItsScheme) {
    DesktopUrlOpener opener(FakeOpener());
    EXPECT_EQ(opener.Spawn("mailto:someone@example.com?subject=hi"), -1);
    EXPECT_FALSE(opener.Open("file:///etc/passwd"));
    // The script creates this file whenever it runs, even without arguments, so its absence shows
    // that no process was started.
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "scheme mailto"));
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "scheme file"));
    EXPECT_FALSE(Log::Contains("someone@example.com"));
}

TEST_F(UrlOpenerSpawnTest, AMissingProgramIsLoggedNotThrown) {
    DesktopUrlOpener opener((dataDir / "no-such-opener").string());
    EXPECT_FALSE(opener.Open("https://example.com"));
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "OpenURL: cannot start"));
}

// No thread waits for the browser's opener (one could outlive the game); the next Open reaps
// an opener that has ended, so none is left a zombie.
TEST_F(UrlOpenerSpawnTest, OpenStartsNoThreadAndTheNextOpenReapsTheEndedProgram) {
    DesktopUrlOpener opener("true");
    const int before = engine::testing::ThreadCount();
    ASSERT_TRUE(opener.Open("https://example.com/a"));
    EXPECT_EQ(engine::testing::ThreadCount(), before);
    siginfo_t info{};
    ASSERT_EQ(waitid(P_ALL, 0, &info, WEXITED | WNOWAIT), 0);  // ended, not yet reaped
    EXPECT_FALSE(opener.Open("ftp://example.com"));           // refused, but reaps first
    int status = 0;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "no child of ours is left";
}

TEST_F(UrlOpenerSpawnTest, InstalledAsTheApplicationsOpener) {
    // The standard program true ignores its arguments and exits at once, so the accepted address
    // opens nothing on the machine running the tests.
    engine::Application::SetUrlOpener(DesktopUrlOpener::Opener("true"));
    engine::Application::OpenURL("ftp://example.com");
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "scheme ftp"));
    engine::Application::OpenURL("https://example.com/x");
    EXPECT_TRUE(Log::Contains(LogLevel::Info, "OpenURL: https://example.com/x"));
}

}  // namespace
