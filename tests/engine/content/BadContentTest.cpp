// Content and record JSON that is wrong in ways authors and stored files can be wrong:
// each case is refused with a clear error and changes nothing it cannot represent.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/content/Template.h"
#include "tests/support/EngineTest.h"

using namespace engine;

namespace {

// The underlying type sets the range: 200 does not fit an int8_t, whose largest value is 127, so
// the "shade" case below is refused.
enum class Shade : int8_t { Dark = 0, Light = 1 };

// One member for each kind of number, plus an enum and a vector. The starting values are neither
// zero nor the values in the refused cases, so a wrongly stored result shows up.
struct Numbers {
    int count = 5;
    unsigned u = 5;
    unsigned char small = 5;
    long long big = 5;
    float speed = 5;
    double exact = 5;
    Shade shade = Shade::Light;
    Vec3 at{5, 5, 5};
    static void Reflect(TypeTable<Numbers>& t) {
        t.Field("count", &Numbers::count);
        t.Field("u", &Numbers::u);
        t.Field("small", &Numbers::small);
        t.Field("big", &Numbers::big);
        t.Field("speed", &Numbers::speed);
        t.Field("exact", &Numbers::exact);
        t.Field("shade", &Numbers::shade);
        t.Field("at", &Numbers::at);
    }
};

struct NumberCase {
    const char* json;
    bool accepted;
    const char* expected;  // the record's JSON after reading
};

class NumberRanges : public engine::testing::EngineTest,
                     public ::testing::WithParamInterface<NumberCase> {};

// The JSON of a default Numbers. It must follow the field order in Reflect and the starting values
// above, so a change to either needs a change here.
const char* const kUntouched =
    R"({"count":5,"u":5,"small":5,"big":5,"speed":5.0,"exact":5.0,"shade":1,"at":[5.0,5.0,5.0]})";

// Reads one case into a fresh record, then compares the JSON of the whole record rather than the
// one member, so a stray write to a neighbour is caught too.
TEST_P(NumberRanges, ValuesOutsideTheMemberTypeAreRefusedAndLeaveItAsItWas) {
    const NumberCase& c = GetParam();
    Numbers n;
    EXPECT_EQ(FromJson(c.json, n), c.accepted) << c.json;
    EXPECT_EQ(ToJson(n), c.expected) << c.json;
    if (!c.accepted) {
        EXPECT_TRUE(Log::Contains(LogLevel::Error, "out of range")) << c.json;
    }
    // Whatever was accepted writes back as JSON that reads again.
    Numbers back;
    EXPECT_TRUE(FromJson(ToJson(n), back));
}

// Limits come in pairs: 2147483647 is accepted and 2147483648 refused. Several refused values
// would look harmless if merely cut down: 4294967296 becomes 0 in 32 bits, 256 becomes 0 in a
// byte, and 18446744073709551615 becomes -1 in a signed 64-bit integer. A whole number written as
// 3.0 is accepted for an integer. For "at", one bad part refuses the whole vector, so the zeros
// beside 1e39 are not stored either.
INSTANTIATE_TEST_SUITE_P(
    Members, NumberRanges,
    ::testing::Values(
        NumberCase{R"({"count":2147483647})", true,
                   R"({"count":2147483647,"u":5,"small":5,"big":5,"speed":5.0,"exact":5.0,"shade":1,"at":[5.0,5.0,5.0]})"},
        NumberCase{R"({"count":-2147483648,"u":4294967295,"small":255})", true,
                   R"({"count":-2147483648,"u":4294967295,"small":255,"big":5,"speed":5.0,"exact":5.0,"shade":1,"at":[5.0,5.0,5.0]})"},
        NumberCase{R"({"count":3.0,"big":-9007199254740992.0})", true,
                   R"({"count":3,"u":5,"small":5,"big":-9007199254740992,"speed":5.0,"exact":5.0,"shade":1,"at":[5.0,5.0,5.0]})"},
        NumberCase{R"({"count":2147483648})", false, kUntouched},
        NumberCase{R"({"count":-2147483649})", false, kUntouched},
        NumberCase{R"({"count":4294967296})", false, kUntouched},
        NumberCase{R"({"count":1e300})", false, kUntouched},
        NumberCase{R"({"count":2147483648.0})", false, kUntouched},
        NumberCase{R"({"u":-1})", false, kUntouched},
        NumberCase{R"({"u":4.8888888888888888e22})", false, kUntouched},
        NumberCase{R"({"small":256})", false, kUntouched},
        NumberCase{R"({"big":18446744073709551615})", false, kUntouched},
        NumberCase{R"({"big":9.3e18})", false, kUntouched},
        NumberCase{R"({"shade":200})", false, kUntouched},
        NumberCase{R"({"speed":1e39})", false, kUntouched},
        NumberCase{R"({"speed":-3.5e38})", false, kUntouched},
        NumberCase{R"({"at":[0,1e39,0]})", false, kUntouched},
        NumberCase{R"({"at":{"y":1e39}})", false, kUntouched},
        NumberCase{R"({"exact":1e308,"speed":1.7014118346046923e38})", true,
                   R"({"count":5,"u":5,"small":5,"big":5,"speed":1.7014118346046923e+38,"exact":1e+308,"shade":1,"at":[5.0,5.0,5.0]})"}));

// Spawns copies of its own template from Awake, a bounded number of times.
struct Spawner : Component {
    // Shared by all spawners and not reset by this struct, so a test must set it before the first
    // Instantiate.
    static inline int left = 0;
    Template* self = nullptr;
    static void Reflect(TypeTable<Spawner>& t) { t.Field("self", &Spawner::self); }
    void Awake() override {
        // The count is taken before Instantiate because the copy's own Awake runs this same line
        // and must see the lowered number.
        if (self && left-- > 0) Instantiate(*self);
    }
};

class BadContent : public engine::testing::EngineTest {};

// With left at 2, the first object spawns a second and the second a third, which finds 0 left and
// stops: three tagged objects. Spawning from Awake is not a template nested in itself, so the
// "contains itself" error must not appear.
TEST_F(BadContent, AComponentMayInstantiateItsOwnTemplateOnceBuilt) {
    ComponentRegistry::Register<Spawner>();
    Resources::SetOverride("T/Spawner", R"({"name": "S", "tag": "Spawned",
        "components": [{"type": "Spawner", "self": "T/Spawner"}]})");
    Spawner::left = 2;
    ASSERT_NE(Instantiate(*Resources::Load<Template>("T/Spawner")), nullptr);
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("Spawned").size(), 3u);
    EXPECT_FALSE(Log::Contains(LogLevel::Error, "contains itself"));
}

// The largest double is about 1.8e308, so these texts follow JSON grammar but have no value to
// store. They must fail in the parser itself, before any member of the record is touched.
TEST_F(BadContent, NumbersBeyondADoubleAreASyntaxErrorNotACrash) {
    const char* const texts[] = {"9e999", R"({"count": -1e400})", R"([1, 2E+99999])"};
    for (const char* text : texts) {
        std::string error;
        EXPECT_FALSE(ParseJson(text, &error).has_value()) << text;
        EXPECT_NE(error.find("number overflow"), std::string::npos) << error;
        Numbers n;
        EXPECT_FALSE(FromJson(text, n)) << text;
        EXPECT_EQ(ToJson(n), kUntouched);
    }
    // The preferences file is one of the readers: such a file is kept aside, not fatal.
    std::ofstream(dataDir / "prefs.json") << R"({"Level": "3", "x": 9e999})";
    // The file was written directly, not through PlayerPrefs, so this lookup has to read it.
    // "Level" is well formed on its own, yet nothing is taken from a file that fails to parse.
    EXPECT_FALSE(PlayerPrefs::HasKey("Level"));
    EXPECT_TRUE(std::filesystem::exists(dataDir / "prefs.json.corrupt-1"));
}

// Each refused text has exactly six characters after the '#', so a length check alone would let it
// through. Signs, a leading space and "0x" are what common number parsers accept. The second case
// shows that '#' is optional and that a fourth pair is alpha: hex 80 is 128, giving 128/255.
TEST_F(BadContent, ColourTextsMustBeHexDigitsOnly) {
    struct Case {
        const char* json;
        bool accepted;
        Color expected;
    };
    const Color before{0.5f, 0.5f, 0.5f, 0.5f};
    const Case cases[] = {{R"("#ff0000")", true, {1, 0, 0, 1}},
                          {R"("00ff0080")", true, {0, 1, 0, 128 / 255.0f}},
                          {R"("#-fffff")", false, before},
                          {R"("#+fffff")", false, before},
                          {R"("# fffff")", false, before},
                          {R"("#0xffff")", false, before},
                          {R"("#fffffg")", false, before}};
    for (const Case& c : cases) {
        Color v = before;
        // Reading through a context counts the errors instead of logging them, and the count
        // decides whether the text was accepted.
        ReadContext ctx;
        ctx.quiet = true;
        auto j = ParseJson(c.json);
        ASSERT_TRUE(j) << c.json;
        JsonTraits<Color>::Read(*j, v, ctx);
        EXPECT_EQ(ctx.errors == 0, c.accepted) << c.json;
        EXPECT_EQ(v, c.expected) << c.json;
    }
}

// Accepted rotations must end at unit length whatever was written: [0, 0, 0, 3] has length 3 and
// has to be scaled. Refused ones must leave all four parts alone, even when only one part is bad.
TEST_F(BadContent, RotationsReadBackExactlyAsWrittenAndWrongOnesChangeNothing) {
    struct Case {
        const char* json;
        bool accepted;
    };
    const Case cases[] = {{"[1, 0, 0, 1]", true},
                          {"[0, 0, 0, 3]", true},
                          {"[10, 20, 30]", true},
                          {"[0.1, 0.2, 0.3, 0.4]", true},
                          {"[1, 0, \"a\", 1]", false},
                          {"[1, 0, 1e39, 1]", false},
                          // In range, but their squares overflow a float.
                          {"[8, 6, 1e30, 77]", true},
                          {"[-3e38, 0, 3e38, 0]", true}};
    for (const Case& c : cases) {
        // Already unit length (0.36 + 0.64 = 1) and not the identity, so a refused read that reset
        // the value would be noticed.
        Quat q{0.6f, 0.8f, 0, 0};
        ReadContext ctx;
        ctx.quiet = true;
        auto j = ParseJson(c.json);
        ASSERT_TRUE(j) << c.json;
        JsonTraits<Quat>::Read(*j, q, ctx);
        EXPECT_EQ(ctx.errors == 0, c.accepted) << c.json;
        if (!c.accepted) {
            EXPECT_EQ(q, (Quat{0.6f, 0.8f, 0, 0})) << c.json;
            continue;
        }
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f) << c.json;
        // Writing and reading again must give an equal value and the same text. If reading
        // rescaled an already scaled rotation slightly, each load and save would change the stored
        // content.
        Json once = ToJsonValue(q);
        Quat back{};
        JsonTraits<Quat>::Read(once, back, ctx);
        EXPECT_EQ(back, q) << c.json;
        EXPECT_EQ(DumpJson(ToJsonValue(back)), DumpJson(once)) << c.json;
    }
}

// Covers direct nesting (T/Self holds T/Self) and a loop through another template (T/A holds T/B,
// which holds T/A). In both the root is still built and only the repeating child is dropped.
TEST_F(BadContent, TemplateThatContainsItselfIsRefusedWithTheRestBuilt) {
    Resources::SetOverride("T/Self", R"({"name": "Self", "children": [
        {"name": "Kept"}, {"template": "T/Self", "name": "Again"}]})");
    Resources::SetOverride("T/A", R"({"name": "A", "children": [{"template": "T/B"}]})");
    Resources::SetOverride("T/B", R"({"name": "B", "children": [{"template": "T/A"}]})");
    const char* const paths[] = {"T/Self", "T/A"};
    for (const char* path : paths) {
        // Cleared for each path, so the error from T/Self cannot satisfy the check for T/A.
        Log::ClearCapture();
        const Template* t = Resources::Load<Template>(path);
        ASSERT_NE(t, nullptr);
        GameObject* root = Instantiate(*t);
        ASSERT_NE(root, nullptr) << path;
        EXPECT_TRUE(Log::Contains(LogLevel::Error, "contains itself")) << path;
    }
    GameObject* self = GameObject::Find("Self");
    ASSERT_NE(self, nullptr);
    EXPECT_NE(self->transform().Find("Kept"), nullptr);
    EXPECT_EQ(self->transform().Find("Again"), nullptr);

    // A scene may hold the same template many times side by side; only nesting is refused.
    Log::ClearCapture();
    Resources::SetOverride("T/Leaf", R"({"name": "Leaf"})");
    // L3 uses the same template as its parent L2, but the scene places it there, not T/Leaf
    // itself, so it is allowed. Only T/Self nests itself, which fits the expected result of 1.
    auto scene = ParseJson(R"({"objects": [{"template": "T/Leaf", "name": "L1"},
        {"template": "T/Leaf", "name": "L2", "children": [{"template": "T/Leaf", "name": "L3"}]},
        {"template": "T/Self"}]})");
    ASSERT_TRUE(scene);
    EXPECT_EQ(BuildScene(*scene, "Scenes/Fuzz.json"), 1);
    EXPECT_NE(GameObject::Find("L3"), nullptr);
}

}  // namespace
