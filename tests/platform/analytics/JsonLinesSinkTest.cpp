// The desktop analytics log: what stands in its place, its size, and a line cut short.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "engine/core/Files.h"
#include "platform/analytics/AnalyticsCall.h"
#include "tests/support/EngineTest.h"

namespace fs = std::filesystem;
using platform::AnalyticsCall;
using platform::JsonLinesSink;

namespace {

// Runs JsonLinesSink on real files under dataDir and reads the log back line by line. Each test
// first prepares the disk or a size limit, then records calls that differ only in their name, so a
// name found in a line tells which record landed where. Log gives the path where the tests expect
// the sink to write.
class JsonLinesSinkTest : public engine::testing::EngineTest {
protected:
    static AnalyticsCall Call(const std::string& name) { return {"firebase", "LogEvent", name, std::nullopt, std::nullopt}; }
    static std::vector<std::string> Lines(const fs::path& p) {
        std::ifstream in(p);
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    fs::path Log() const { return dataDir / "analytics" / "firebase.jsonl"; }
};

// Whatever stands where the log or its folder belongs is set aside, logged, and a new log
// started; nothing waits on a FIFO and nothing is written through a link.
TEST_F(JsonLinesSinkTest, WhatStandsInTheLogsPlaceIsSetAside) {
    // A sibling of dataDir, so a write that followed a link would land outside the data folder and
    // be seen. It has to be removed by hand at the end.
    const fs::path outside = dataDir.parent_path() / (dataDir.filename().string() + "-outside");
    struct Case {
        const char* name;
        // Runs while the analytics folder exists and is empty; the two folder cases remove it
        // first, because a link or file cannot be created over it.
        std::function<void()> plant;
        fs::path asidePath;
        const char* logged;
    } cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(Log().c_str(), 0600), 0); }, Log().string() + ".corrupt-1", "is a FIFO"},
        {"folder", [&] { fs::create_directories(Log()); }, Log().string() + ".corrupt-1", "is a folder"},
        {"link to a file", [&] { fs::create_symlink(outside / "x.jsonl", Log()); }, Log().string() + ".corrupt-1",
         "is a link"},
        {"link to /dev/null", [&] { fs::create_symlink("/dev/null", Log()); }, Log().string() + ".corrupt-1",
         "is a link"},
        {"folder link", [&] {
             fs::remove_all(Log().parent_path());
             fs::create_symlink(outside, Log().parent_path());
         },
         (dataDir / "analytics.corrupt-1"), "is a link, not a folder"},
        {"folder a file", [&] {
             fs::remove_all(Log().parent_path());
             // The temporary stream closes at the end of the statement, so the file is complete
             // before the sink runs.
             std::ofstream(Log().parent_path()) << "x";
         },
         (dataDir / "analytics.corrupt-1"), "is not a folder"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dataDir / "analytics");
        // The expected names end in .corrupt-1, so what an earlier case set aside must go first.
        // remove_all deletes a link itself, not what it points to.
        fs::remove_all(dataDir / "analytics.corrupt-1");
        fs::remove_all(outside);
        fs::create_directories(outside);
        fs::create_directories(dataDir / "analytics");
        // Otherwise the "set aside as" of an earlier case would satisfy the check below.
        engine::Log::ClearCapture();
        c.plant();
        JsonLinesSink sink("firebase");
        sink.Record(Call("first"));
        EXPECT_TRUE(engine::Log::Contains(c.logged));
        EXPECT_TRUE(engine::Log::Contains("set aside as"));
        // symlink_status looks at the entry itself. The link to x.jsonl points to a file that does
        // not exist, so a plain exists would call it missing.
        EXPECT_TRUE(fs::exists(fs::symlink_status(c.asidePath)));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Log())));
        auto lines = Lines(Log());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("\"first\""), std::string::npos);
        EXPECT_TRUE(fs::is_empty(outside));
    }
    fs::remove_all(outside);
}

TEST_F(JsonLinesSinkTest, ARecordAfterALineCutShortStartsANewLine) {
    fs::create_directories(Log().parent_path());
    // No newline at the end: a record simply appended would join this fragment and spoil both
    // lines.
    std::ofstream(Log()) << "{\"time\":\"2026-01-15T12:00:00.000\",\"service\":\"fire";
    JsonLinesSink sink("firebase");
    sink.Record(Call("next"));
    sink.Record(Call("after"));
    auto lines = Lines(Log());
    // Three lines also mean that a single line break was added: no blank line follows the fragment
    // or separates the two records.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "{\"time\":\"2026-01-15T12:00:00.000\",\"service\":\"fire");
    for (size_t i = 1; i < 3; ++i) EXPECT_TRUE(engine::ParseJson(lines[i]).has_value()) << lines[i];
}

// At the size limit the log becomes the one older file and a new one starts; the file
// before that older one is dropped, so the logs never take more than twice the limit.
TEST_F(JsonLinesSinkTest, ALogRotatesAtItsSizeKeepingOneOlderFile) {
    // The added one is the newline. The names used below are also four characters long, so ten
    // records fill the limit exactly.
    const size_t lineBytes = JsonLinesSink::ToJsonLine(Call("e000")).size() + 1;
    JsonLinesSink sink("firebase", lineBytes * 10);
    for (int i = 0; i < 35; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "e%03d", i);
        sink.Record(Call(name));
        // Checked after each record: the sink must rotate before a write that would pass the
        // limit, while a log of exactly ten lines is still allowed.
        ASSERT_LE(fs::file_size(Log()), lineBytes * 10);
    }
    fs::path older = Log().string() + ".1";
    auto now = Lines(Log()), before = Lines(older);
    // 35 records make three full logs and five lines more: e000 to e019 are dropped, e020 to e029
    // are in the older file, e030 to e034 in the current one.
    ASSERT_EQ(now.size(), 5u);
    ASSERT_EQ(before.size(), 10u);
    EXPECT_NE(before.front().find("e020"), std::string::npos);
    EXPECT_NE(now.front().find("e030"), std::string::npos);
    EXPECT_NE(now.back().find("e034"), std::string::npos);
    EXPECT_FALSE(fs::exists(Log().string() + ".2"));
}

}  // namespace
