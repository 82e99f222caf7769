/*
 * Checks how a settings object is found, filled and initialised on first use. Instance() reads the
 * JSON asset named after the type into the reflected fields, runs Init and keeps the object until
 * the registry is reset, while Load() stops after reading. Two small settings classes serve as
 * subjects: one counts its Init calls, the other calls Instance() from inside Init. Whatever is
 * absent or unusable leaves the field defaults in place; broken files, wrong values and unknown
 * names are logged, a missing asset is not.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/core/SerializableTimeSpan.h"
#include "framework/core/SettingsObject.h"
#include "tests/support/EngineTest.h"

using engine::Log;
using engine::LogLevel;
using engine::Resources;

namespace {

// Inits counts every Init call; initialisations only those that did the work.
class SoundSettings : public zk::SettingsObject<SoundSettings> {
public:
    // These defaults are what the tests expect wherever the asset leaves a field out or gives it a
    // bad value. The two counters are not listed in Reflect, so an asset cannot set them.
    int volume = 3;
    std::string title = "none";
    zk::SerializableTimeSpan fade{zk::TimeUnit::Seconds, 2};
    int inits = 0;
    int initialisations = 0;

    static void Reflect(engine::TypeTable<SoundSettings>& t) {
        t.Field("volume", &SoundSettings::volume);
        t.Field("title", &SoundSettings::title);
        t.Field("fade", &SoundSettings::fade);
    }
    void Init() override {
        // Counted before the guard, so that a repeated call shows up even though it does no work.
        ++inits;
        if (IsInitialized()) return;
        SetIsInitialized(true);
        ++initialisations;
    }
};

// A service whose Init reaches its own Instance, as many services do through helpers.
class ReentrantSettings : public zk::SettingsObject<ReentrantSettings> {
public:
    ReentrantSettings* seenDuringInit = nullptr;
    void Init() override {
        if (IsInitialized()) return;
        // Set before Instance() is called below: if that call reached Init again, the guard would
        // return at once and not recurse.
        SetIsInitialized(true);
        seenDuringInit = &Instance();
    }
};

class SettingsObjectTest : public engine::testing::EngineTest {};

TEST_F(SettingsObjectTest, MissingAssetGivesADefaultInstanceInitialisedOnce) {
    EXPECT_FALSE(SoundSettings::Exists());
    SoundSettings& s = SoundSettings::Instance();
    EXPECT_EQ(&SoundSettings::Instance(), &s);
    EXPECT_EQ(&SoundSettings::Instance(), &s);
    EXPECT_EQ(s.volume, 3);
    EXPECT_EQ(s.title, "none");
    EXPECT_TRUE(s.IsInitialized());
    // Three Instance() calls, one Init: the later calls return the kept object without
    // initialising it again.
    EXPECT_EQ(s.inits, 1);
    EXPECT_EQ(s.initialisations, 1);
    // Serving a default never creates the asset, and is no error.
    EXPECT_FALSE(SoundSettings::Exists());
    EXPECT_FALSE(std::filesystem::exists(Resources::FileFor("Settings/SoundSettings")));
    EXPECT_EQ(Log::Count(LogLevel::Error), 0u);
    EXPECT_EQ(Log::Count(LogLevel::Warning), 0u);
}

TEST_F(SettingsObjectTest, ReadsTheAssetAtSettingsSlashTypeName) {
    Resources::SetOverride("Settings/SoundSettings",
                           R"({"type": "SoundSettings", "volume": 7, "fade": {"unit": 3, "value": 30}})");
    EXPECT_TRUE(SoundSettings::Exists());
    SoundSettings& s = SoundSettings::Instance();
    EXPECT_EQ(s.volume, 7);
    EXPECT_EQ(s.title, "none");  // absent members keep their defaults
    // Unit code 3 is Minutes. The nested object is read through the time span's own fields.
    EXPECT_EQ(s.fade, zk::SerializableTimeSpan(zk::TimeUnit::Minutes, 30));
    EXPECT_EQ(s.initialisations, 1);
}

TEST_F(SettingsObjectTest, AnAssetOfAnotherTypeIsNotThisOne) {
    Resources::SetOverride("Settings/SoundSettings", R"({"type": "AdManager", "volume": 7})");
    // Exists() only tells that there is an asset. Its type entry is checked on loading, and a
    // mismatch drops the whole asset, so volume is the default 3 and not 7.
    EXPECT_TRUE(SoundSettings::Exists());
    EXPECT_EQ(SoundSettings::Instance().volume, 3);
}

TEST_F(SettingsObjectTest, FieldsOfTheWrongTypeAreReportedAndTheRestStillLoads) {
    // There is no type entry here, and the asset is accepted all the same; only a different type
    // is turned away.
    Resources::SetOverride("Settings/SoundSettings", R"({"volume": "loud", "title": "Forest"})");
    SoundSettings& s = SoundSettings::Instance();
    EXPECT_EQ(s.volume, 3);
    EXPECT_EQ(s.title, "Forest");
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "SoundSettings.json: volume: expected an integer"));
}

TEST_F(SettingsObjectTest, AnUnreadableFileIsLoggedWithItsPathAndDefaultsServe) {
    // Puts the content roots back even if the test ends early, so later tests do not look in this
    // test's folder. It copies the roots when it is constructed, so it has to exist before
    // SetContentRoot is called.
    struct RestoreRoot {
        std::vector<std::filesystem::path> original = Resources::ContentRoots();
        ~RestoreRoot() { Resources::SetContentRoots(original); }
    } restore;
    std::filesystem::path root = dataDir / "content";
    std::filesystem::create_directories(root / "Resources" / "Settings");
    // The JSON breaks off after the comma, so the file exists but cannot be parsed, and the 9 does
    // not reach volume. The temporary stream closes at the end of the statement, so the text is on
    // disk before it is read.
    std::ofstream(root / "Resources" / "Settings" / "SoundSettings.json") << R"({"volume": 9,)";
    Resources::SetContentRoot(root);
    EXPECT_TRUE(SoundSettings::Exists());
    EXPECT_EQ(SoundSettings::Instance().volume, 3);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, (root / "Resources" / "Settings" / "SoundSettings.json").string()));
}

TEST_F(SettingsObjectTest, AfterAResetTheNextInstanceLoadsAndInitialisesAFreshCopy) {
    Resources::SetOverride("Settings/SoundSettings", R"({"volume": 7})");
    SoundSettings::Instance().volume = 99;  // runtime state, gone with the reset
    engine::ResetRegistry::ResetAll();
    Resources::SetOverride("Settings/SoundSettings", R"({"volume": 8})");
    SoundSettings& fresh = SoundSettings::Instance();
    // 8 can only come from a new read: a kept object would give 99 and a kept asset 7.
    EXPECT_EQ(fresh.volume, 8);
    EXPECT_EQ(fresh.inits, 1);
    EXPECT_EQ(fresh.initialisations, 1);
}

TEST_F(SettingsObjectTest, LoadGivesAnUncachedUninitialisedCopy) {
    Resources::SetOverride("Settings/SoundSettings", R"({"volume": 5})");
    // Each call makes a new object that belongs to the caller and has not been through Init.
    // Changing it does not touch the shared object behind Instance().
    auto a = SoundSettings::Load();
    auto b = SoundSettings::Load();
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->volume, 5);
    EXPECT_FALSE(a->IsInitialized());
    EXPECT_NE(a.get(), &SoundSettings::Instance());
}

TEST_F(SettingsObjectTest, InitMayReachItsOwnInstance) {
    ReentrantSettings& s = ReentrantSettings::Instance();
    // The object has to be registered before its Init runs, or the inner Instance() call would
    // create a second one.
    EXPECT_EQ(s.seenDuringInit, &s);
}

}  // namespace

namespace {

// Enumerations take their value's name or its code; a name outside the enumeration is an
// error naming what it accepts, and the field keeps its value.
TEST_F(SettingsObjectTest, EnumerationsAreReadByNameOrByCode) {
    // unit is raw JSON that is pasted into the asset, so a name carries its own quotes and a code
    // has none.
    struct Case {
        const char* unit;
        zk::TimeUnit expected;
        bool error;
    };
    // Names are matched with their case, so "minutes" is refused where "Minutes" is read. After a
    // refused name the unit stays at the Seconds of the default fade.
    for (const Case& c : {Case{R"("Minutes")", zk::TimeUnit::Minutes, false}, Case{"3", zk::TimeUnit::Minutes, false},
                          Case{R"("Days")", zk::TimeUnit::Days, false},
                          Case{R"("Fortnights")", zk::TimeUnit::Seconds, true},
                          Case{R"("minutes")", zk::TimeUnit::Seconds, true}}) {
        Log::ClearCapture();
        Resources::SetOverride("Settings/SoundSettings",
                               std::string(R"({"fade": {"value": 5, "unit": )") + c.unit + "}}");
        // Load() and not Instance(), which would keep the object of the first case for the rest of
        // the loop.
        std::unique_ptr<SoundSettings> s = SoundSettings::Load();
        EXPECT_EQ(s->fade.Unit(), c.expected) << c.unit;
        EXPECT_EQ(Log::Contains(LogLevel::Error, "fade.unit: unknown name"), c.error) << c.unit;
        if (c.error) {
            EXPECT_TRUE(Log::Contains(LogLevel::Error, "expected one of Weeks, Days, Hours")) << c.unit;
        }
    }
}

// A misspelt field would leave its default without a word: each unknown one is named.
TEST_F(SettingsObjectTest, UnknownFieldsAreNamedInAWarningAndTheRestStillLoads) {
    // Two names are misspelt, one at the top and one inside fade. The nested one is reported with
    // its path, and the correct value 4 beside it is still read.
    Resources::SetOverride("Settings/SoundSettings",
                           R"({"type": "SoundSettings", "volumme": 9, "title": "Forest", "fade": {"value": 4, "unti": 2}})");
    const SoundSettings& s = SoundSettings::Instance();
    EXPECT_EQ(s.title, "Forest");
    EXPECT_EQ(s.volume, 3);
    EXPECT_EQ(s.fade.Value(), 4);
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "unknown field \"volumme\""));
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "fade: unknown field \"unti\""));
    // type is not a reflected field either, but it belongs to the asset format, so it must not be
    // reported as unknown.
    EXPECT_FALSE(Log::Contains(LogLevel::Warning, "unknown field \"type\""));
    EXPECT_FALSE(Log::Contains(LogLevel::Warning, "unknown field \"title\""));
}

}  // namespace
