// Fields reached through a function: elements of a table a type keeps, read and written
// under their own names as if they were members.
#include <array>

#include "tests/support/EngineTest.h"

using namespace engine;

namespace {

struct Slot {
    int Best = 0;
    static void Reflect(TypeTable<Slot>& t) { t.Field("Best", &Slot::Best); }
};
struct Table {
    int size = 2;
    std::array<Slot, 2> slots{};
    static void Reflect(TypeTable<Table>& t) {
        t.Field("size", &Table::size);
        // The function returns a reference, so reading and writing reach the array element itself.
        // The array is not declared as a field, which is why "slots" never appears in the JSON.
        t.FieldVia<Slot>("first", [](Table& o) -> Slot& { return o.slots[0]; }).Attr("Label", "First");
        t.FieldVia<Slot>("second", [](Table& o) -> Slot& { return o.slots[1]; });
    }
};

class FieldViaTest : public engine::testing::EngineTest {};

TEST_F(FieldViaTest, EachNameReadsAndWritesItsOwnElementInDeclaredOrder) {
    Table t;
    t.slots[1].Best = 7;
    EXPECT_EQ(ToJson(t), R"({"size":2,"first":{"Best":0},"second":{"Best":7}})");
    Table back;
    // Not the default 0, so rebuilding the absent "first" would be noticed.
    back.slots[0].Best = 5;
    ASSERT_TRUE(FromJson(R"({"second":{"Best":3}})", back));
    EXPECT_EQ(back.slots[0].Best, 5) << "an absent name keeps its element";
    EXPECT_EQ(back.slots[1].Best, 3);
    EXPECT_EQ(*TypeOf<Table>().Find("first")->Attribute("Label"), "First");
}

TEST_F(FieldViaTest, AReadErrorNamesTheFieldsPath) {
    Table t;
    EXPECT_FALSE(FromJson(R"({"first":{"Best":"high"}})", t));
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "first.Best: expected an integer"));
    // The rejected text leaves the element at its earlier value.
    EXPECT_EQ(t.slots[0].Best, 0);
}

TEST_F(FieldViaTest, TypedAccessGoesThroughTheSameElement) {
    Table t;
    const FieldInfo* f = TypeOf<Table>().Find("second");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->set);
    Slot in{9};
    // Object and value are both passed by address without their types, so the caller must supply a
    // Slot, the type that f->type reports.
    f->set(&t, &in);
    EXPECT_EQ(t.slots[1].Best, 9);
    Slot out;
    // Copies the element into out, showing that get reaches what set wrote.
    f->get(&t, &out);
    EXPECT_EQ(out.Best, 9);
    EXPECT_EQ(*f->type, typeid(Slot));
}

}  // namespace
