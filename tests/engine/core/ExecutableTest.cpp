#include "engine/core/Executable.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace engine {
namespace {

TEST(Executable, PathIsTheRunningTestBinary) {
    std::filesystem::path exe = ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(exe.is_absolute());
    EXPECT_TRUE(std::filesystem::is_regular_file(exe));
    EXPECT_EQ(exe.filename(), "test_engine_core");
}

// The test binary sits in the build tree's tests/engine/core/: no share/<name>/ two levels up.
TEST(Executable, NoContentBesideNamesTheFolderLookedAt) {
    std::string error;
    std::filesystem::path dir = ContentBesideExecutable("no-such-game", &error);
    EXPECT_TRUE(dir.empty());
    std::filesystem::path expected = ExecutablePath().parent_path().parent_path() / "share" / "no-such-game";
    EXPECT_NE(error.find(expected.string()), std::string::npos) << error;
}

}  // namespace
}  // namespace engine
