// Record JSON into reflected records: whatever the text, reading must not crash, a
// record that reads back is written and re-read to the same JSON, and a value that is
// accepted for a member is that value (no silent truncation).
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"
#include "fuzz/FuzzSupport.h"

using namespace engine;

namespace {

enum class Kind : int { None = 0, One = 1 };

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
    int count = 0;
    short little = 0;
    unsigned u = 0;
    long long big = 0;
    bool flag = false;
    float speed = 1.5f;
    double exact = 0;
    Kind kind = Kind::None;
    Vec3 at{};
    Quat rot = Quat::Identity();
    Color tint = Color::White();
    std::vector<Inner> items;
    std::vector<std::string> names;
    std::map<std::string, int> counts;
    std::vector<std::vector<float>> grid;
    static void Reflect(TypeTable<Record>& t) {
        t.Base<Base>();
        t.Field("count", &Record::count);
        t.Field("little", &Record::little);
        t.Field("u", &Record::u);
        t.Field("big", &Record::big);
        t.Field("flag", &Record::flag);
        t.Field("speed", &Record::speed);
        t.Field("exact", &Record::exact);
        t.Field("kind", &Record::kind);
        t.Field("at", &Record::at);
        t.Field("rot", &Record::rot);
        t.Field("tint", &Record::tint);
        t.Field("items", &Record::items);
        t.Field("names", &Record::names);
        t.Field("counts", &Record::counts);
        t.Field("grid", &Record::grid);
    }
};

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    fprintf(stderr, "fuzz_record: %s: %s\n", what, detail.c_str());
    abort();
}

// An integer member that reads without error holds exactly the written integer.
template <class T>
void CheckInteger(const Json& j, const char* name, T value) {
    auto it = j.find(name);
    if (it == j.end() || !it->is_number_integer()) return;
    if (it->is_number_unsigned()) {
        if (static_cast<unsigned long long>(value) != it->get<unsigned long long>() || value < 0)
            Fail("integer changed on reading", std::string(name) + " " + it->dump());
    } else if (static_cast<long long>(value) != it->get<long long>()) {
        Fail("integer changed on reading", std::string(name) + " " + it->dump());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetProcessState();
    std::string text = fuzz::Text(data, size);
    Record r;
    ReadContext ctx;
    ctx.quiet = true;
    bool ok = FromJson(text, r, &ctx);
    std::string once = ToJson(r);
    if (!ok) return 0;

    auto j = ParseJson(text);
    if (j && j->is_object()) {
        CheckInteger(*j, "count", r.count);
        CheckInteger(*j, "little", r.little);
        CheckInteger(*j, "u", r.u);
        CheckInteger(*j, "big", r.big);
    }
    // What was accepted must survive a save and a load unchanged.
    Record back;
    ReadContext ctx2;
    ctx2.quiet = true;
    if (!FromJson(once, back, &ctx2)) Fail("written record does not read back", once);
    std::string twice = ToJson(back);
    if (twice != once) Fail("record changed on a round trip", once + " -> " + twice);
    return 0;
}
