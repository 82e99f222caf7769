// Scene and template content: the input is the JSON of a scene and, at once, of the
// template "Fuzz/Self", so it can nest itself and reference its own objects. Registered
// components cover every kind of reflected field content can set.
#include <map>
#include <string>
#include <vector>

#include "engine/content/Template.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "fuzz/FuzzSupport.h"

using namespace engine;

namespace {

// Turns arbitrary JSON into live engine objects along two paths: directly as a scene, and as a
// template that is loaded and instantiated twice. The two components below exist only to be named
// by that content; their Reflect tables list what it may set, plain values in one and references
// in the other. There are no result checks, so a failure shows only as a crash or a sanitizer
// report.
enum class Mode : int { A = 0, B = 1 };

struct Inner {
    int Best = 0;
    float weight = 1;
    static void Reflect(TypeTable<Inner>& t) {
        t.Field("Best", &Inner::Best);
        t.Field("weight", &Inner::weight);
    }
};

// Holds one field per reflected value kind, including containers and a nested struct. A field
// missing from Reflect is out of reach of the content, so a new kind needs both the member and its
// table entry.
struct FuzzValues : Component {
    bool flag = false;
    int count = 0;
    unsigned char small = 0;
    long long big = 0;
    float speed = 0;
    double precise = 0;
    Mode mode = Mode::A;
    std::string label;
    Vec2 v2{};
    Vec3 v3{};
    Vec4 v4{};
    Quat rot = Quat::Identity();
    Color tint = Color::White();
    Rect area{};
    std::vector<int> list;
    std::vector<Inner> items;
    std::map<std::string, float> table;
    Inner inner;
    static void Reflect(TypeTable<FuzzValues>& t) {
        t.Field("flag", &FuzzValues::flag);
        t.Field("count", &FuzzValues::count);
        t.Field("small", &FuzzValues::small);
        t.Field("big", &FuzzValues::big);
        t.Field("speed", &FuzzValues::speed);
        t.Field("precise", &FuzzValues::precise);
        t.Field("mode", &FuzzValues::mode);
        t.Field("label", &FuzzValues::label);
        t.Field("v2", &FuzzValues::v2);
        t.Field("v3", &FuzzValues::v3);
        t.Field("v4", &FuzzValues::v4);
        t.Field("rot", &FuzzValues::rot);
        t.Field("tint", &FuzzValues::tint);
        t.Field("area", &FuzzValues::area);
        t.Field("list", &FuzzValues::list);
        t.Field("items", &FuzzValues::items);
        t.Field("table", &FuzzValues::table);
        t.Field("inner", &FuzzValues::inner);
    }
};

// The references start null and Awake tests each before use, since content may leave them unset.
// The template reference is set by content but not followed in Awake.
struct FuzzRefs : Component {
    Transform* target = nullptr;
    GameObject* other = nullptr;
    FuzzValues* values = nullptr;
    Template* spawn = nullptr;
    static void Reflect(TypeTable<FuzzRefs>& t) {
        t.Field("target", &FuzzRefs::target);
        t.Field("other", &FuzzRefs::other);
        t.Field("values", &FuzzRefs::values);
        t.Field("spawn", &FuzzRefs::spawn);
    }
    // Touch what the references point at, so a dangling one shows under ASan.
    void Awake() override {
        if (target) (void)target->localPosition();
        if (other) (void)other->name();
        if (values) (void)values->count;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FreshInput();
    // Both types are registered before anything is built, so that content can name them. This runs
    // for every input, so registering a type again has to be harmless.
    ComponentRegistry::Register<FuzzValues>();
    ComponentRegistry::Register<FuzzRefs>();
    std::string text = fuzz::Text(data, size);
    // The override must be in place before BuildScene, because the scene itself may refer to
    // "Fuzz/Self" and should then get this same text.
    Resources::SetOverride("Fuzz/Self", text);

    auto json = ParseJson(text);
    if (json) BuildScene(*json, "Fuzz/Scene.json");
    // Tried even when ParseJson refused the text, so the template loader meets malformed input
    // too.
    if (Template* t = Resources::Load<Template>("Fuzz/Self")) {
        GameObject* a = Instantiate(*t);
        // The second copy is parented under the first, or is a root when the first could not be
        // made. Destroying it at once exercises removal of a child while its parent stays alive.
        GameObject* b = Instantiate(*t, Vec3{1, 2, 3}, Quat::Identity(), a ? &a->transform() : nullptr);
        if (b) DestroyImmediate(b);
    }
    return 0;
}
