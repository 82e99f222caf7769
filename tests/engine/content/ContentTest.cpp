/*
 * Checks how reflected types travel to and from JSON, and the features built on that: scenes,
 * templates, content files, saved preferences and text formatting. The small structs at the top
 * list their fields in Reflect, and the JSON and scene tests work from those lists. Input arrives
 * as literal strings, as texts put in place by Resources::SetOverride, or as real files under
 * dataDir. The tests then compare the resulting objects and search Log for the path of a bad
 * value.
 */
#include <filesystem>
#include <fstream>

#include "engine/content/Template.h"
#include "engine/core/Files.h"
#include "tests/support/EngineTest.h"

using namespace engine;

namespace {

struct Inner {
    int Best = 0;
    int Total = 0;
    static void Reflect(TypeTable<Inner>& t) {
        t.Field("Best", &Inner::Best);
        t.Field("Total", &Inner::Total);
    }
};
struct Base {
    std::string id = "x";
    static void Reflect(TypeTable<Base>& t) { t.Field("id", &Base::id); }
};
struct Record : Base {
    float speed = 1.5f;
    std::vector<Inner> items;
    Vec3 at{};
    bool flag = false;
    static void Reflect(TypeTable<Record>& t) {
        // Declared first, so the inherited id leads the JSON, ahead of speed.
        t.Base<Base>();
        // The attribute belongs to the field just added. It does not change the JSON, where the
        // member is still called "speed"; it is looked up through Find("speed").
        t.Field("speed", &Record::speed).Attr("remote", "speed_key");
        t.Field("items", &Record::items);
        t.Field("at", &Record::at);
        t.Field("flag", &Record::flag);
    }
};

// A component with a plain value and a reference. Scene and template texts give target as a path
// string, which the loader turns into a pointer to that object's Transform.
struct Holder : Component {
    int count = 0;
    Transform* target = nullptr;
    static void Reflect(TypeTable<Holder>& t) {
        t.Field("count", &Holder::count);
        t.Field("target", &Holder::target);
    }
};

class ContentTest : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Needed before a text may say "type": "Holder"; an unregistered type is logged as
        // unknown, as NoSuchThing is below.
        ComponentRegistry::Register<Holder>();
    }
};

TEST_F(ContentTest, RecordJsonIsCompactInDeclaredOrderAndReadsBack) {
    Record r;
    r.items = {{3, 7}};
    r.at = {1, 2, 3};
    // Whole floats keep a decimal (1.0), integers do not (3), and a Vec3 is written as an array of
    // three.
    EXPECT_EQ(ToJson(r), R"({"id":"x","speed":1.5,"items":[{"Best":3,"Total":7}],"at":[1.0,2.0,3.0],"flag":false})");
    Record back;
    // Differs from the default "x", so a read that reset absent members would show.
    back.id = "keep";
    // The integer 2 is accepted for a float field.
    ASSERT_TRUE(FromJson(R"({"speed":2,"items":[{"Best":1}]})", back));
    EXPECT_EQ(back.id, "keep");  // absent members keep their values
    EXPECT_EQ(back.speed, 2.0f);
    ASSERT_EQ(back.items.size(), 1u);
    EXPECT_EQ(back.items[0].Best, 1);
    EXPECT_EQ(*TypeOf<Record>().Find("speed")->Attribute("remote"), "speed_key");
}

TEST_F(ContentTest, RecordReadErrorsNameThePathAndKeepTheRest) {
    Record r;
    // The good flag stands between two bad values: the call returns false, yet flag is still
    // stored and both errors are logged.
    EXPECT_FALSE(FromJson(R"({"speed":"fast","flag":true,"items":[{"Best":"a"}]})", r));
    EXPECT_EQ(r.speed, 1.5f);
    EXPECT_TRUE(r.flag);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "speed: expected a number"));
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "items[0].Best: expected an integer"));
    EXPECT_FALSE(FromJson("{not json", r));
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "JSON syntax error"));
}

TEST_F(ContentTest, MalformedSceneIsReportedWithFileAndPathAndTheRestLoads) {
    Resources::SetOverride("Scenes/Bad", R"({"type": "Scene", "objects": [
        {"name": "Good", "components": [{"type": "Holder", "count": 3, "target": "Good/Kid"}],
         "children": [{"name": "Kid"}]},
        {"name": "Odd", "components": [{"type": "NoSuchThing"},
                                       {"type": "Holder", "count": "three", "target": "Missing"}]}
    ]})");
    // Loading succeeds despite the errors inside; text that cannot be parsed, as in Scenes/Syntax
    // below, makes it return false.
    ASSERT_TRUE(World::Current().LoadScene("Scenes/Bad"));
    GameObject* good = GameObject::Find("Good");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->GetComponent<Holder>()->count, 3);
    // Holder is listed before the children in the text, so "Good/Kid" names an object that comes
    // later.
    EXPECT_EQ(good->GetComponent<Holder>()->target, &good->transform().Find("Kid")->gameObject().transform());
    GameObject* odd = GameObject::Find("Odd");
    ASSERT_NE(odd, nullptr);
    // Neither the unknown component before it nor its own two bad fields keep this Holder from
    // being added.
    ASSERT_NE(odd->GetComponent<Holder>(), nullptr);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "Scenes/Bad.json: objects[1].Odd.components[0]: unknown component type \"NoSuchThing\""));
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "components[1].count: expected an integer"));
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "reference \"Missing\" does not resolve"));

    Resources::SetOverride("Scenes/Syntax", "{\"objects\": [");
    EXPECT_FALSE(World::Current().LoadScene("Scenes/Syntax"));
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "Syntax.json: JSON syntax error at line 1"));
}

TEST_F(ContentTest, NestedTemplatesKeepTheirOwnReferenceScope) {
    Resources::SetOverride("T/Leaf", R"({"name": "Leaf", "components": [{"type": "Holder", "target": "Tip"}],
                                         "children": [{"name": "Tip"}]})");
    // Each entry places the same template under its own name and position.
    Resources::SetOverride("T/Tree", R"({"name": "Tree", "children": [
        {"template": "T/Leaf", "name": "L1", "position": [1, 0, 0]},
        {"template": "T/Leaf", "name": "L2", "position": [2, 0, 0]}]})");
    GameObject* tree = Instantiate(*Resources::Load<Template>("T/Tree"));
    ASSERT_NE(tree, nullptr);
    Transform* l2 = tree->transform().Find("L2");
    ASSERT_NE(l2, nullptr);
    EXPECT_EQ(l2->localPosition().x, 2.0f);
    // Both leaves contain a Tip. A search of the whole tree that took the first match would give
    // L2 the one in L1.
    EXPECT_EQ(l2->gameObject().GetComponent<Holder>()->target, l2->Find("Tip"));
}

TEST_F(ContentTest, ResourcePathsCannotLeaveTheContentFolder) {
    EXPECT_FALSE(Resources::Exists("../../etc/passwd", ""));
    // Appending an absolute path to a std::filesystem::path replaces the folder, so joining alone
    // would not keep this one inside.
    EXPECT_FALSE(Resources::LoadText("/etc/passwd", "").has_value());
}

// A content file's parse is kept while the file is unchanged. A rewrite of the same size
// whose modification time reads as before (one clock tick, or a copy that keeps times) is
// still a new file and is parsed again.
TEST_F(ContentTest, AContentFileRewrittenWithTheSameSizeAndTimeIsReadAgain) {
    // Remembers the roots before the test changes them and puts them back in the destructor, which
    // also runs when a failed ASSERT returns early.
    struct RestoreRoot {
        std::vector<std::filesystem::path> original = Resources::ContentRoots();
        ~RestoreRoot() { Resources::SetContentRoots(original); }
    } restore;
    const std::filesystem::path root = dataDir / "content";
    // The resource name "Settings/Level" stands for this path: Resources is put in front and .json
    // behind.
    const std::filesystem::path file = root / "Resources" / "Settings" / "Level.json";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(WriteFileAtomic(file, R"({"level": 1})"));
    Resources::SetContentRoot(root);
    auto first = Resources::LoadJson("Settings/Level");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ((*first)["level"], 1);
    EXPECT_EQ(Resources::LoadJson("Settings/Level"), first);

    const auto written = std::filesystem::last_write_time(file);
    // Both texts are 12 bytes long, so the size gives nothing away.
    ASSERT_TRUE(WriteFileAtomic(file, R"({"level": 2})"));
    std::filesystem::last_write_time(file, written);
    // If the old time had not been restored, the time alone could reveal the rewrite and the test
    // would prove nothing.
    ASSERT_EQ(std::filesystem::last_write_time(file), written);
    auto second = Resources::LoadJson("Settings/Level");
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ((*second)["level"], 2);
}

TEST_F(ContentTest, PreferencesPersistAtomicallyAndAnUnreadableFileIsKeptAside) {
    PlayerPrefs::SetInt("Level", 12);
    PlayerPrefs::SetFloat("Volume", 0.25f);
    PlayerPrefs::SetString("Name", "a\"b");
    ASSERT_TRUE(PlayerPrefs::Save());
    // Drops the values in memory, so the reads below must come from the saved file.
    PlayerPrefs::Reset();
    EXPECT_EQ(PlayerPrefs::GetInt("Level"), 12);
    EXPECT_EQ(PlayerPrefs::GetFloat("Volume"), 0.25f);
    EXPECT_EQ(PlayerPrefs::GetString("Name"), "a\"b");
    EXPECT_EQ(PlayerPrefs::GetInt("Missing", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetInt("Name", 5), 5);  // not a number: the default

    std::string file = PlayerPrefs::FilePath();
    { std::ofstream(file) << "{\"Level\": \"3\", trunc"; }
    PlayerPrefs::Reset();
    // The Level entry is complete in the broken text, but nothing is salvaged from a file that
    // does not parse.
    EXPECT_FALSE(PlayerPrefs::HasKey("Level"));
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "unreadable"));
    auto kept = ReadFile(file + ".corrupt-1");
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(*kept, "{\"Level\": \"3\", trunc");
    PlayerPrefs::SetInt("Level", 4);
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_TRUE(std::filesystem::exists(file + ".corrupt-1"));
    // No temporary files are left behind.
    int n = 0;
    // The comparison adds 1 for a name holding ".tmp-" and 0 otherwise.
    for (auto& e : std::filesystem::directory_iterator(dataDir)) n += e.path().string().find(".tmp-") != std::string::npos;
    EXPECT_EQ(n, 0);
}

TEST(FormatTest, PositionalPlaceholders) {
    EXPECT_EQ(Format("{0}~{1}", 0, 10), "0~10");
    // Arguments are picked by index, so 2.5 comes before "a"; doubled braces give single ones.
    EXPECT_EQ(Format("{1}{0}{{x}}", "a", 2.5f), "2.5a{x}");
    EXPECT_EQ(Format("{0}?id={1}", "u", "b"), "u?id=b");
    // An index past the last argument leaves the placeholder as written.
    EXPECT_EQ(Format("{3}", 1), "{3}");
    EXPECT_EQ(ToText(1.0f), "1");
    // Widened to double and printed in full, 0.1f would show extra digits.
    EXPECT_EQ(ToText(0.1f), "0.1");
}

}  // namespace
