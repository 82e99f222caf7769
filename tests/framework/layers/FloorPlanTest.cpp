// The framework's folders stand in floors: each includes only folders below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/framework/layers/FloorPlan.h"

namespace zk::testing {
namespace {

// The tests that use this read the real source tree, so they need the sources present where they
// run.
const std::filesystem::path kRoot = ZK_SOURCE_DIR;

// A file that can't be opened gives an empty string, hence an empty plan, which the last test
// reports by name.
std::string Architecture() {
    std::ifstream in(kRoot / "ARCHITECTURE.md");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The folders that hold code: the framework's content (data only) stands on no floor.
std::vector<std::string> FrameworkFolders() {
    std::vector<std::string> out;
    // Only direct children of framework/ are listed, but code at any depth inside one counts. The
    // extensions are the ones FrameworkIncludes scans, so a folder it would find nothing in needs
    // no floor.
    for (const auto& e : std::filesystem::directory_iterator(kRoot / "framework")) {
        if (!e.is_directory()) continue;
        bool code = false;
        for (const auto& f : std::filesystem::recursive_directory_iterator(e.path())) {
            const auto ext = f.path().extension();
            if (ext == ".h" || ext == ".cpp") {
                code = true;
                break;
            }
        }
        if (code) out.push_back(e.path().filename().string());
    }
    return out;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// The rows for engine and late have the right shape and differ only in standing under other
// headings, so they would show up in the plan if the section were not tracked.
TEST(FloorPlanTest, TheTableUnderItsHeadingIsReadAndOtherTablesAreNot) {
    const auto plan = ReadFloorPlan(
        "## Four layers\n| 0 | `engine` | x |\n"
        "## The framework's floor plan\n| floor | folders | may include |\n|---|---|---|\n"
        "| 0 | `core`, `storage` | nothing |\n| 2 | `ads` | below |\n\n## Next\n| 1 | `late` | x |\n");
    const std::map<std::string, int> expected{{"core", 0}, {"storage", 0}, {"ads", 2}};
    EXPECT_EQ(plan, expected);
}

TEST(FloorPlanTest, OnlyIncludesDownwardPass) {
    const std::map<std::string, int> plan{{"core", 0}, {"storage", 0}, {"consent", 1}, {"ui", 1}, {"ads", 2}};
    const std::vector<std::string> folders{"core", "storage", "consent", "ui", "ads"};
    struct Case {
        const char* file;
        const char* target;
        const char* message;  // empty: allowed
    };
    const Case cases[] = {
        {"framework/ads/AdManager.cpp", "framework/consent/ConsentEvents.h", ""},
        {"framework/ads/AdManager.cpp", "framework/core/SettingsObject.h", ""},
        {"framework/ads/AdManager.cpp", "framework/ads/AdTypes.h", ""},
        {"framework/consent/ConsentManager.cpp", "framework/ads/AdManager.h", "floor 2 is not below floor 1"},
        {"framework/consent/ConsentManager.cpp", "framework/ui/Gauge.h", "floor 1 is not below floor 1"},
        {"framework/core/Types.cpp", "framework/ads/DummyAds.h", "stands under every service"},
        {"framework/core/Types.cpp", "framework/storage/Enc.h", "stands under every service"},
        {"framework/ads/AdManager.cpp", "framework/startup/FrameworkTypes.h", "framework/startup has no floor"},
    };
    for (const Case& c : cases) {
        const auto found = FloorPlanViolations(plan, {{c.file, 7, c.target}}, folders);
        if (*c.message == 0) {
            EXPECT_TRUE(found.empty()) << c.file << " -> " << c.target << ": " << Joined(found);
        } else {
            // Exactly one message is asserted before found[0] is read, which also shows that the
            // rules don't report the same include twice.
            ASSERT_EQ(found.size(), 1u) << c.file << " -> " << c.target << ": " << Joined(found);
            EXPECT_NE(found[0].find(c.message), std::string::npos) << found[0];
            EXPECT_NE(found[0].find(std::string(c.file) + ":7 includes " + c.target), std::string::npos) << found[0];
        }
    }
}

TEST(FloorPlanTest, AFolderTheTableDoesNotPlaceIsReported) {
    // With no includes given, the message can only come from the check of the folder list.
    const auto found = FloorPlanViolations({{"core", 0}}, {}, {"core", "newservice"});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], "framework/newservice has no floor in ARCHITECTURE.md");
}

// Runs on the real tree, so it relies on AdManager.cpp including its own header on its first line.
// That pins both the count from 1 and the path relative to the root.
TEST(FloorPlanTest, IncludeLinesAreReadFromTheTreeWithTheirLineNumbers) {
    const auto includes = FrameworkIncludes(kRoot);
    const auto it = std::find_if(includes.begin(), includes.end(), [](const Include& i) {
        return i.file == "framework/ads/AdManager.cpp" && i.target == "framework/ads/AdManager.h";
    });
    ASSERT_NE(it, includes.end());
    EXPECT_EQ(it->line, 1);
}

TEST(FloorPlanTest, EveryFrameworkFolderIncludesOnlyFoldersBelowIt) {
    const auto plan = ReadFloorPlan(Architecture());
    // Stops here on an empty plan, since plan.at("core") below would throw.
    ASSERT_FALSE(plan.empty()) << "ARCHITECTURE.md has no floor plan";
    EXPECT_EQ(plan.at("core"), 0) << "framework/core stands under every service";
    const auto found = FloorPlanViolations(plan, FrameworkIncludes(kRoot), FrameworkFolders());
    EXPECT_TRUE(found.empty()) << Joined(found);
}

}  // namespace
}  // namespace zk::testing
