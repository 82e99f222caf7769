/*
 * Checks how a two-letter region code is taken from a locale name, first by passing names straight
 * to the parser and then through the process environment. The environment tests start with the
 * three locale variables unset and put the old values back afterwards, so the host's own locale
 * cannot decide a result.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/consent/ConsentPlugin.h"
#include "tests/support/EngineTest.h"

namespace {

using platform::DeviceRegion;

TEST(DeviceRegionTest, TheCountryPartOfALocaleName) {
    // The code is the two letters after the underscore, up to a dot or an at sign, with their case
    // kept. Three digits, as in es_419, give an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "DE"}, {"en_GB", "GB"}, {"fr_CH@euro", "CH"}, {"sr_RS.UTF-8@latin", "RS"},
        {"C", ""},             {"POSIX", ""},   {"en", ""},           {"en_", ""},
        {"de_de.UTF-8", "de"}, {"es_419", ""},
    };
    for (auto [locale, code] : cases) EXPECT_EQ(DeviceRegion::FromLocaleName(locale), code) << locale;
}

class DeviceRegionEnvTest : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* old = getenv(v);
            // The optional keeps a variable that was unset apart from one that was set but empty.
            saved.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
            unsetenv(v);
        }
    }
    void TearDown() override {
        for (auto& [k, v] : saved) v ? setenv(k, v->c_str(), 1) : unsetenv(k);
        EngineTest::TearDown();
    }
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

TEST_F(DeviceRegionEnvTest, TheFirstSetVariableDecidesAndAnOverrideWins) {
    // Variables set earlier stay set, so each new answer shows the later one taking precedence.
    EXPECT_EQ(DeviceRegion::Code(), "");
    setenv("LANG", "ja_JP.UTF-8", 1);
    EXPECT_EQ(DeviceRegion::Code(), "JP");
    setenv("LC_MESSAGES", "de_AT.UTF-8", 1);
    EXPECT_EQ(DeviceRegion::Code(), "AT");
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    EXPECT_EQ(DeviceRegion::Code(), "FR");
    DeviceRegion::SetOverride("DE");
    EXPECT_EQ(DeviceRegion::Code(), "DE");
}

}  // namespace
