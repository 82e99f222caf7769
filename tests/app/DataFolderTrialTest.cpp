// The real game binary plays a stage replay on a data folder where one hostile thing stands
// in the place of a file or folder it keeps: a FIFO, a link, a folder, a file far too large,
// a far date, a record a newer version wrote, a record that is not its kind. Every row must
// clear the stage, log a line naming what it found and what it did with it, write nothing
// through a link and lose nothing already stored. The last case puts every row in place at
// once, and every stage replay played on it (under the sanitised build too).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Files.h"
#include "framework/storage/IOUtility.h"
#include "tests/app/GameProcess.h"
#include "tests/support/EngineTest.h"

namespace fs = std::filesystem;
using zk::EncryptedPrefs;

namespace {

struct GameRun {
    int status = -1;
    std::string log;
};

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// The planting helpers leave whatever already stands at a name (when every row is planted
// at once, the first row of each name wins; writing into a FIFO would wait for ever).
bool Taken(const fs::path& p) { return fs::exists(fs::symlink_status(p)); }
void Put(const fs::path& p, const std::string& text) {
    if (Taken(p)) return;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}
fs::path Aside(const fs::path& p) { return p.string() + ".corrupt-1"; }
bool IsLink(const fs::path& p) { return fs::is_symlink(fs::symlink_status(p)); }
bool IsFifo(const fs::path& p) { return fs::is_fifo(fs::symlink_status(p)); }
std::vector<std::string> Lines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

const std::string kDeep = std::string(100000, '[') + std::string(100000, ']');

class DataFolderTrialTest : public engine::testing::EngineTest {
protected:
    struct Row {
        std::string name;
        std::function<void()> plant;
        std::vector<std::string> logged;  // every one appears in the log of the first run
        std::function<void(const std::vector<GameRun>&)> check;
        int runs = 1;
        int level = 1;  // the stage replayed
    };

    void SetUp() override {
        EngineTest::SetUp();
        game = dataDir / "game";
        outside = dataDir / "outside";
    }

    GameRun Play(const std::string& replay = "stage01.json", int level = 1) {
        static int n = 0;
        fs::path logFile = dataDir / ("run-" + std::to_string(++n) + ".log");
        GameRun r;
        const int status = engine::testing::WaitGame(engine::testing::LaunchGame(
            {"--headless", "--data-dir", game.string(), "--level", std::to_string(level), "--replay",
             std::string(ZK_REPLAY_DIR) + "/" + replay},
            logFile.string()));
        if (status >= 0) r.status = status;
        r.log = Slurp(logFile);
        return r;
    }

    // Records are planted and read the way the game stores them: encrypted in prefs.json.
    void OpenRecords() {
        engine::ResetRegistry::ResetAll();
        engine::PlayerPrefs::Reset();
        engine::Application::SetPersistentDataPath(game.string());
    }
    void PlantRecord(const std::string& key, const std::string& json) {
        OpenRecords();
        EncryptedPrefs::SaveEncryptedString(key, json);
        OpenRecords();
    }
    void PlantRaw(const std::string& key, const std::string& stored) {
        OpenRecords();
        engine::PlayerPrefs::SetString(EncryptedPrefs::StoredKeyOf(key), stored);
        engine::PlayerPrefs::Save();
        OpenRecords();
    }
    std::string Stored(const std::string& key) {
        OpenRecords();
        std::string s;
        try {
            s = EncryptedPrefs::LoadEncryptedString(key, "");
        } catch (const std::exception& e) {
            s = std::string("(unreadable: ") + e.what() + ")";
        }
        OpenRecords();
        return s;
    }
    void Fifo(const fs::path& p) {
        if (Taken(p)) return;
        fs::create_directories(p.parent_path());
        ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p;
    }
    void Link(const fs::path& target, const fs::path& p) {
        if (Taken(p)) return;
        fs::create_directories(p.parent_path());
        fs::create_symlink(target, p);
    }
    void Huge(const fs::path& p) {
        if (Taken(p)) return;
        Put(p, "");
        fs::resize_file(p, 100ull << 20);  // sparse: 100 MB long, nothing on disk
    }

    // The user record as the game would write it, with a member a newer version added.
    static std::string FutureUserData(int games) {
        return "{\"TotalGames\":" + std::to_string(games) +
               ",\"TotalLoginDays\":1,\"ContinuousLoginDays\":1,\"firstLongDateString\":\"01/15/2026 "
               "12:00:00\",\"lastLongDateString\":\"01/15/2026 12:00:00\",\"BestScore\":0,\"TotalScore\":0,"
               "\"TotalContinues\":0,\"ExtensionValueKeys\":[],\"ExtensionValues\":[],\"VirtualCoins\":[],"
               "\"FutureField\":{\"kept\":[1,\"two\",3.5]}}";
    }

    std::vector<Row> Rows();

    // Plays one row; the stage must clear in every run.
    void PlayRow(const Row& row, std::vector<GameRun>& runs) {
        for (int i = 0; i < row.runs; ++i) {
            char replay[32];
            std::snprintf(replay, sizeof replay, "stage%02d.json", row.level);
            runs.push_back(Play(replay, row.level));
            ASSERT_EQ(runs.back().status, 0) << runs.back().log;
            ASSERT_NE(runs.back().log.find("outcome=cleared"), std::string::npos) << runs.back().log;
        }
        for (const std::string& l : row.logged)
            EXPECT_NE(runs.front().log.find(l), std::string::npos) << "log lacks \"" << l << "\":\n" << runs.front().log;
    }

    fs::path game, outside;
};

std::vector<DataFolderTrialTest::Row> DataFolderTrialTest::Rows() {
    const fs::path firebase = game / "analytics" / "firebase.jsonl";
    const fs::path cache = game / "remote-config-cache.json";
    const fs::path overrides = game / "remote-config-overrides.json";
    const fs::path schedule = game / "notifications.json";
    const fs::path storage = game / "ObjectStorage";
    auto outsideUntouched = [this](const std::vector<GameRun>&) {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(outside)) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"keep.txt"});
        EXPECT_EQ(Slurp(outside / "keep.txt"), "{\"mine\":\"1\"}");
    };
    auto schedulePending = [this, schedule](const std::vector<GameRun>& runs) {
        for (auto& r : runs) EXPECT_EQ(r.log.find("1677"), std::string::npos) << r.log;
        for (auto& r : runs) EXPECT_EQ(r.log.find("fell due while the game was closed: 7"), std::string::npos) << r.log;
        // Still pending: as planted, or as the game rewrote it (clamped to the latest time).
        std::string s = Slurp(schedule);
        EXPECT_NE(s.find("\"id\":7"), std::string::npos) << s;
        EXPECT_TRUE(s.find("\"fireAt\":\"2262-04-1") != std::string::npos ||
                    s.find("\"fireAt\":\"99999-") != std::string::npos)
            << s;
        EXPECT_FALSE(fs::exists(Aside(schedule)));
    };
    auto setAside = [this](fs::path p, bool (*kind)(const fs::path&)) {
        return [this, p, kind](const std::vector<GameRun>&) {
            EXPECT_TRUE(kind(Aside(p))) << Aside(p);
            EXPECT_FALSE(IsLink(p) || IsFifo(p) || fs::is_directory(fs::symlink_status(p))) << p;
        };
    };
    auto isFolder = [](const fs::path& p) { return fs::is_directory(fs::symlink_status(p)); };
    auto isRegular = [](const fs::path& p) { return fs::is_regular_file(fs::symlink_status(p)); };
    auto leftAlone = [](fs::path p, bool (*kind)(const fs::path&)) {
        return [p, kind](const std::vector<GameRun>&) {
            EXPECT_TRUE(kind(p)) << p;
            EXPECT_FALSE(fs::exists(fs::symlink_status(p.string() + ".corrupt-1")));
        };
    };
    auto unreadable = [](const std::string& key) { return "Unreadable record \"" + key + "\""; };
    auto keptOnce = [this](const std::string& key) {
        return [this, key](const std::vector<GameRun>&) {
            EXPECT_TRUE(fs::exists(game / "Recovered" / (key + "-1.txt")));
            EXPECT_FALSE(fs::exists(game / "Recovered" / (key + "-2.txt")));
        };
    };
    auto notification = [](const std::string& id, const std::string& at) {
        return "{\"notifications\":[{\"id\":" + id + ",\"fireAt\":\"" + at +
               "\",\"title\":\"Come back\",\"text\":\"Tap\",\"badge\":0}]}";
    };
    const std::string goodCache = R"({"fetchTime":"2026-01-15T12:00:00.000","values":{"k":"v"}})";
    const std::string goodRate = R"({"State":1,"RateScore":5,"CountToShow":1,"changedStateDateTime":"01/10/2026 10:00:00"})";

    std::vector<Row> rows = {
        // A FIFO where a log, the cache or a schedule belongs: nothing waits on it.
        {"analytics log is a FIFO", [=, this] { Fifo(firebase); }, {"firebase.jsonl: is a FIFO", "set aside as firebase.jsonl.corrupt-1"},
         [=](const std::vector<GameRun>& r) {
             setAside(firebase, IsFifo)(r);
             EXPECT_FALSE(Lines(firebase).empty());
         }},
        // Far dates.
        {"cache fetched in 9999", [=] { Put(cache, R"({"fetchTime":"9999-12-31T23:59:59.999","values":{"k":"v"}})"); }, {},
         leftAlone(cache, isRegular)},
        {"notification due in 99999", [=] { Put(schedule, notification("7", "99999-01-01T00:00:00.000")); }, {},
         schedulePending, 2},
        {"notification for 2300 beside one already due",
         [=] {
             Put(schedule, R"({"notifications":[{"id":7,"fireAt":"2300-01-01T00:00:00.000","title":"a","text":"b","badge":0},)"
                           R"({"id":8,"fireAt":"2020-01-01T00:00:00.000","title":"c","text":"d","badge":0}]})");
         },
         {"Notification fell due while the game was closed: 8"}, schedulePending, 3},
        // Links: nothing is read or written through them.
        {"ObjectStorage links elsewhere", [=, this] { Link(outside, storage); }, {"ObjectStorage: is a link"},
         [=](const std::vector<GameRun>& r) {
             outsideUntouched(r);
             EXPECT_TRUE(IsLink(Aside(storage)));
             EXPECT_FALSE(fs::is_empty(storage));
         }},
        {"analytics links elsewhere", [=, this] { Link(outside, game / "analytics"); }, {"analytics: is a link"},
         [=, this](const std::vector<GameRun>& r) {
             outsideUntouched(r);
             EXPECT_TRUE(IsLink(Aside(game / "analytics")));
             EXPECT_FALSE(Lines(firebase).empty());
         }},
        {"Recovered links elsewhere",
         [=, this] {
             Link(outside, game / "Recovered");
             PlantRaw("UserData", "#### not a record ####");
         },
         {"Recovered: is a link", unreadable("UserData")},
         [=, this](const std::vector<GameRun>& r) {
             outsideUntouched(r);
             EXPECT_TRUE(IsLink(Aside(game / "Recovered")));
             EXPECT_EQ(Slurp(game / "Recovered" / "UserData-1.txt"), "#### not a record ####");
         }},
        {"prefs.json links elsewhere", [=, this] { Link(outside / "keep.txt", game / "prefs.json"); },
         {"prefs.json is unreadable (is a link"},
         [=, this](const std::vector<GameRun>& r) {
             outsideUntouched(r);
             EXPECT_TRUE(IsLink(Aside(game / "prefs.json")));
         }},
        {"cache links elsewhere", [=, this] { Link(outside / "keep.txt", cache); }, {"remote-config-cache.json: is a link"},
         [=](const std::vector<GameRun>& r) {
             outsideUntouched(r);
             setAside(cache, IsLink)(r);
         }},
        {"overrides link elsewhere", [=, this] { Link(outside / "keep.txt", overrides); },
         {"remote-config-overrides.json: is a link", "overrides ignored"},
         [=](const std::vector<GameRun>& r) {
             outsideUntouched(r);
             leftAlone(overrides, IsLink)(r);
         }},
        // Bad files: set aside (or, for the developer's overrides, refused) with a log line.
        {"cache is a FIFO", [=, this] { Fifo(cache); }, {"remote-config-cache.json: is a FIFO", "set aside as remote-config-cache.json.corrupt-1"},
         setAside(cache, IsFifo)},
        {"cache links to /dev/zero", [=, this] { Link("/dev/zero", cache); }, {"remote-config-cache.json: is a link"},
         setAside(cache, IsLink)},
        {"cache is 100 MB", [=, this] { Huge(cache); }, {"remote-config-cache.json: is 104857600 bytes"},
         setAside(cache, isRegular)},
        {"cache is a folder", [=] { fs::create_directories(cache); }, {"remote-config-cache.json: is a folder"},
         setAside(cache, isFolder)},
        {"overrides is a FIFO", [=, this] { Fifo(overrides); }, {"remote-config-overrides.json: is a FIFO", "overrides ignored"},
         leftAlone(overrides, IsFifo)},
        {"overrides is a folder", [=] { fs::create_directories(overrides); }, {"remote-config-overrides.json: is a folder"},
         leftAlone(overrides, isFolder)},
        {"overrides is 100 MB", [=, this] { Huge(overrides); }, {"remote-config-overrides.json: is 104857600 bytes"},
         leftAlone(overrides, isRegular)},
        {"schedule is a FIFO", [=, this] { Fifo(schedule); }, {"notifications.json: is a FIFO", "set aside as notifications.json.corrupt-1"},
         setAside(schedule, IsFifo)},
        {"schedule links elsewhere", [=, this] { Link(outside / "keep.txt", schedule); }, {"notifications.json: is a link"},
         [=](const std::vector<GameRun>& r) {
             outsideUntouched(r);
             setAside(schedule, IsLink)(r);
         }},
        {"schedule is a folder", [=] { fs::create_directories(schedule); }, {"notifications.json: is a folder"},
         setAside(schedule, isFolder)},
        {"schedule is 100 MB", [=, this] { Huge(schedule); }, {"notifications.json: is 104857600 bytes"},
         setAside(schedule, isRegular)},
        {"schedule is nested 100,000 deep", [=] { Put(schedule, "{\"notifications\":" + kDeep + "}"); },
         {"notifications.json: not a notification schedule"}, setAside(schedule, isRegular)},
        {"notification id 99999999999999999999", [=] { Put(schedule, notification("99999999999999999999", "2026-02-01T00:00:00.000")); },
         {"notifications.json: not a notification schedule (an id is missing or not an integer in range)"},
         setAside(schedule, isRegular)},
        {"notification fireAt 1e999", [=] { Put(schedule, R"({"notifications":[{"id":1e999,"fireAt":"x","title":"a","text":"b"}]})"); },
         {"notifications.json: not a notification schedule"}, setAside(schedule, isRegular)},
        // Hostile records: logged, copied to Recovered once, a fresh record used.
        // (The rating answer is read only when the prompt is due, after a stage a replay ends
        // on; its hostile versions are rows of RateTest.HostileStoredAnswersAreSetAside.)
        {"vibration 2", [=, this] { PlantRecord("Vibration", "2"); }, {unreadable("Vibration")}, keptOnce("Vibration")},
        {"vibration true", [=, this] { PlantRecord("Vibration", "true"); }, {unreadable("Vibration")}, keptOnce("Vibration")},
        {"vibration an object", [=, this] { PlantRecord("Vibration", "{\"on\":1}"); }, {unreadable("Vibration")}, keptOnce("Vibration")},
        {"vibration does not decrypt", [=, this] { PlantRaw("Vibration", "not base64 at all"); }, {unreadable("Vibration")},
         keptOnce("Vibration")},
        {"achievements nested 100,000 deep", [=, this] { PlantRecord("AchievementDataKey", "{\"UnlockedAchievementKeys\":" + kDeep + "}"); },
         {unreadable("AchievementDataKey")}, keptOnce("AchievementDataKey"), 2},
        {"achievements 1 MB of garbage", [=, this] { PlantRecord("AchievementDataKey", std::string(1 << 20, 'x')); },
         {unreadable("AchievementDataKey")}, keptOnce("AchievementDataKey")},
        {"achievements keys not texts", [=, this] { PlantRecord("AchievementDataKey", R"({"UnlockedAchievementKeys":[1,2]})"); },
         {unreadable("AchievementDataKey")}, keptOnce("AchievementDataKey")},
        // A newer version's records keep what it added; another record in a record's place is set aside.
        {"user data from a newer version", [=, this] { PlantRecord("UserData", FutureUserData(3)); }, {},
         [=, this](const std::vector<GameRun>&) {
             std::string s = Stored("UserData");
             EXPECT_NE(s.find("\"FutureField\":{\"kept\":[1,\"two\",3.5]}"), std::string::npos) << s;
             EXPECT_NE(s.find("\"TotalGames\":5"), std::string::npos) << s;
         },
         2},
        {"records from a newer version",
         [=, this] {
             PlantRecord("AchievementDataKey", R"({"UnlockedAchievementKeys":[],"FutureField":"a"})");
             PlantRecord("SkinDataKey", R"({"Selected":["Rope/RopeClassic"],"Used":["Rope/RopeClassic"],"FutureField":"b"})");
             PlantRecord("consent", R"({"IsSensitiveRegionForQuarvelin":-1,"ConsentToQuarvelin":0,"FutureField":"c"})");
         },
         {},
         [=, this](const std::vector<GameRun>&) {
             EXPECT_NE(Stored("AchievementDataKey").find("\"FutureField\":\"a\""), std::string::npos);
             EXPECT_NE(Stored("SkinDataKey").find("\"FutureField\":\"b\""), std::string::npos);
             EXPECT_NE(Stored("consent").find("\"FutureField\":\"c\""), std::string::npos);
         }},
        {"rating record under the user data key", [=, this] { PlantRecord("UserData", goodRate); },
         {unreadable("UserData"), "holds none of the members of UserData"}, keptOnce("UserData")},
        // ObjectStorage in place of a file: set aside, the stage plays, scores stored anew.
        {"ObjectStorage is a file", [=] { Put(storage, "not a folder"); }, {"ObjectStorage: is not a folder", "set aside as ObjectStorage.corrupt-1"},
         [=](const std::vector<GameRun>&) {
             EXPECT_EQ(Slurp(Aside(storage)), "not a folder");
             EXPECT_FALSE(fs::is_empty(storage));
         }},
        // Analytics logs: a line cut short, and the size at which a log rotates.
        {"analytics line cut short", [=] { Put(firebase, "{\"time\":\"2026-01-15T12:00:00.000\",\"serv"); }, {},
         [=](const std::vector<GameRun>&) {
             auto lines = Lines(firebase);
             ASSERT_GE(lines.size(), 2u);
             EXPECT_EQ(lines[0], "{\"time\":\"2026-01-15T12:00:00.000\",\"serv");
             for (size_t i = 1; i < lines.size(); ++i) EXPECT_TRUE(engine::ParseJson(lines[i]).has_value()) << lines[i];
         }},
        {"analytics log at its size", [=] {
             std::string line = "{\"old\":1}\n", text;
             while (text.size() + line.size() <= (8u << 20)) text += line;
             Put(firebase, text);
         },
         {},
         [=](const std::vector<GameRun>&) {
             EXPECT_GE(fs::file_size(firebase.string() + ".1"), (8u << 20) - 16);
             EXPECT_LT(fs::file_size(firebase), 1u << 20);
             EXPECT_EQ(Lines(firebase.string() + ".1").front(), "{\"old\":1}");
         }},
    };
    return rows;
}

TEST_F(DataFolderTrialTest, EachHostileFileIsHandledAndTheStagePlays) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        fs::remove_all(game);
        fs::remove_all(outside);
        fs::create_directories(game);
        Put(outside / "keep.txt", "{\"mine\":\"1\"}");
        row.plant();
        std::vector<GameRun> runs;
        PlayRow(row, runs);
        if (!HasFailure() && row.check) row.check(runs);
        if (HasFailure()) break;  // one row's failure tells enough
    }
}

// Every row at once: the rows that name the same file cannot all stand, so the first of each
// file wins. What must hold is the stage playing and every remaining row's log line.
TEST_F(DataFolderTrialTest, EveryHostileFileAtOnceAndTheStagePlays) {
    fs::create_directories(game);
    Put(outside / "keep.txt", "{\"mine\":\"1\"}");
    for (const Row& row : Rows()) {
        try {
            row.plant();
        } catch (const fs::filesystem_error&) {
            // Something already stands there.
        }
    }
    std::vector<GameRun> runs;
    PlayRow({"all", [] {}, {"firebase.jsonl: is a FIFO", "ObjectStorage: is a link", "Recovered: is a link",
                           "remote-config-overrides.json: is a link", "Unreadable record"}, {}, 2},
            runs);
    // Then every committed stage replay on what those runs left.
    for (int level = 1; level <= 12; ++level) {
        SCOPED_TRACE("stage " + std::to_string(level));
        std::vector<GameRun> more;
        PlayRow({"all", [] {}, {}, {}, 1, level}, more);
    }
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(outside)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"keep.txt"});
}

}  // namespace
