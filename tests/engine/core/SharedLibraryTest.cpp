/*
 * Opens a library that is present and one that is not, and checks that lookups, the file name and
 * the reason text tell the two apart.
 */
#include "engine/core/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/EngineTest.h"

namespace {

using engine::SharedLibrary;

class SharedLibraryTest : public engine::testing::EngineTest {};

TEST_F(SharedLibraryTest, FindsFunctionsOfAnOpenLibraryAndSaysWhyOneDidNotOpen) {
    const SharedLibrary libc("libc.so.6");
    ASSERT_TRUE(libc.IsOpen()) << libc.Reason();
    EXPECT_TRUE(libc.Reason().empty());
    decltype(&::strlen) length = nullptr;
    ASSERT_TRUE(libc.Find("strlen", length));
    EXPECT_EQ(length("rope"), 4u);
    // The pointer still holds the address of strlen from the lookup above, so the null check shows
    // that a failed Find overwrites it.
    EXPECT_FALSE(libc.Find("zk_no_such_function", length));
    EXPECT_EQ(length, nullptr);

    const SharedLibrary missing("libzk-not-installed.so.1");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_NE(missing.Reason().find("libzk-not-installed.so.1"), std::string::npos) << missing.Reason();
    EXPECT_EQ(missing.File(), "libzk-not-installed.so.1");
    EXPECT_FALSE(missing.Find("strlen", length));
    EXPECT_EQ(length, nullptr);
}

}  // namespace
