// Outside text in the log, and the bound of the in-memory capture.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "tests/support/EngineTest.h"

namespace engine::testing {
namespace {

// Checks that Log::Quote makes outside text fit for a log line, and that the in-memory capture
// stays within Log::MaxCapturedBytes. Quote escapes control characters and bytes that are not
// valid UTF-8, leaves other UTF-8 as it is, and counts its limit in bytes of the input. The
// capture and the stderr switch belong to the whole process, so the second test clears the one and
// restores the other.
TEST(LogQuoteTest, OutsideTextIsQuotedEscapedAndCut) {
    struct Case {
        std::string text;
        size_t max;
        std::string quoted;
    };
    const Case cases[] = {
        {"tracked", 256, R"("tracked")"},
        {"", 256, R"("")"},
        {"ok\n[error] forged line", 256, R"("ok\n[error] forged line")"},
        {"\x1b[2J\x1b]0;title\x07", 256, R"("\x1b[2J\x1b]0;title\x07")"},
        {"say \"hi\" \\ bye\r\t", 256, R"("say \"hi\" \\ bye\r\t")"},
        {"Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93 \xf0\x9f\x8c\xb1", 256, "\"Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93 \xf0\x9f\x8c\xb1\""},
        {"\x9b" "2J \xc2\x9b" "2J \x7f", 256, R"("\x9b2J \xc2\x9b2J \x7f")"},      // 8-bit CSI, raw and as UTF-8
        {"\xff\xfe \xc3 \xed\xa0\x80 \xc0\xaf", 256, R"("\xff\xfe \xc3 \xed\xa0\x80 \xc0\xaf")"},  // not UTF-8
        {"abcdefghij", 4, R"("abcd"... (10 bytes))"},
        {"ab\xc3\xbc" "cd", 3, R"("ab"... (6 bytes))"},  // a character the cut would split is left out
        {std::string(1 << 20, 'x'), 8, R"("xxxxxxxx"... (1048576 bytes))"},
    };
    // A failure prints at most 40 bytes of the input, since one case is a megabyte long.
    for (const Case& c : cases) EXPECT_EQ(Log::Quote(c.text, c.max), c.quoted) << c.text.substr(0, 40);
}

TEST(LogCaptureTest, TheCaptureIsBoundedByBytesAndKeepsTheLatest) {
    Log::ClearCapture();
    const bool wasOn = Log::StderrEnabled();
    // Otherwise the loop below would also send 20 MiB to stderr.
    Log::SetStderr(false);
    const std::string big(1 << 20, 'x');
    for (int i = 0; i < 20; ++i) Log::Info("entry " + std::to_string(i) + " " + big);
    Log::Info("the last one");
    size_t bytes = 0;
    auto entries = Log::Captured();
    for (auto& e : entries) bytes += e.text.size();
    EXPECT_LE(bytes, Log::MaxCapturedBytes);
    // Each big entry is slightly over 1 MiB and leaves whole, so the total may end short of the
    // bound by about one entry; 2 MiB allows for that.
    EXPECT_GE(bytes, Log::MaxCapturedBytes - (size_t{2} << 20)) << "fills up to the bound";
    EXPECT_FALSE(Log::Contains("entry 0 "));
    EXPECT_TRUE(Log::Contains("entry 19 "));
    EXPECT_EQ(entries.back().text, "the last one");
    // Many small entries are bounded as well, not only large ones.
    Log::ClearCapture();
    for (int i = 0; i < 300000; ++i) Log::Info("small");
    EXPECT_LT(Log::Captured().size(), size_t{300000});
    // Count sees only what is still captured, not all 300000 calls.
    EXPECT_EQ(Log::Count(LogLevel::Info), Log::Captured().size());
    Log::ClearCapture();
    Log::SetStderr(wasOn);
}

}  // namespace
}  // namespace engine::testing
