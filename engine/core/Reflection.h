#pragma once
// Explicit reflection: each reflected type lists its serialised fields once, in a static
//   static void Reflect(engine::TypeTable<T>& t) { t.Field("name", &T::member); }
// That one table drives content loading, record JSON (declared member order) and the
// generic attributes other layers hang on fields (for example a remote-config key).
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Json.h"
#include "engine/core/Math.h"
#include "engine/core/TypeName.h"

namespace engine {

class Object;
class Asset;
class Transform;

// Scene references: objects, components and transforms named by path in content.
template <class T>
inline constexpr bool IsSceneReference = std::is_base_of_v<Object, T> || std::is_same_v<T, Transform>;

// Resolves a reference path ("Rope Solver/End") inside the content being loaded.
class ReferenceResolver {
public:
    virtual ~ReferenceResolver() = default;
    virtual Object* ResolveObject(const std::string& path) = 0;  // a GameObject or nothing
};

// Where reading reports problems: "file: path: reason". Reading goes on after an error.
struct ReadContext {
    std::string file;
    std::vector<std::string> path;
    ReferenceResolver* resolver = nullptr;
    // Reference fixups run after the whole tree exists.
    std::vector<std::function<void(ReadContext&)>>* fixups = nullptr;
    int errors = 0;
    bool quiet = false;  // count errors without logging them
    // Warn about members that are no field of the type being read (a misspelt name would
    // otherwise leave the field at its default without a word). "type" names the type.
    bool warnUnknownFields = false;

    void Error(const std::string& reason);
    std::string PathText() const;
    struct Scope {
        ReadContext& c;
        Scope(ReadContext& ctx, std::string seg) : c(ctx) { c.path.push_back(std::move(seg)); }
        ~Scope() { c.path.pop_back(); }
    };
};

// Generic field attribute: key and text value; the engine gives them no meaning.
struct FieldAttribute {
    std::string key;
    std::string value;
};

struct FieldInfo {
    std::string name;
    std::vector<FieldAttribute> attributes;
    std::function<void(void* obj, const Json& j, ReadContext& ctx)> read;    // absent for properties
    std::function<void(const void* obj, Json& out)> write;  // absent for scene references and properties
    bool isReference = false;
    // The member's declared type, and typed access to it: get copies the value into *out,
    // set copies *in into the member; both point at a value of *type. set is absent for a
    // property without a setter.
    const std::type_info* type = nullptr;
    std::function<void(const void* obj, void* out)> get;
    std::function<void(void* obj, const void* in)> set;

    const std::string* Attribute(std::string_view key) const {
        for (auto& a : attributes)
            if (a.key == key) return &a.value;
        return nullptr;
    }
};

struct TypeInfo {
    std::string name;
    std::vector<FieldInfo> fields;
    // Accessor pairs: reachable through get/set, never read from or written to JSON.
    std::vector<FieldInfo> properties;
    // Marks on the type itself; a base's marks are included by Base<B>().
    std::vector<FieldAttribute> attributes;
    const FieldInfo* Find(std::string_view n) const {
        for (auto& f : fields)
            if (f.name == n) return &f;
        return nullptr;
    }
    const std::string* Attribute(std::string_view key) const {
        for (auto& a : attributes)
            if (a.key == key) return &a.value;
        return nullptr;
    }
};

// ---- value traits: how one member type reads from and writes to JSON ----

template <class T, class = void>
struct JsonTraits;  // unsupported member types fail to compile here

template <class T, class = void>
struct IsReflected : std::false_type {};
template <class T>
class TypeTable;
template <class T>
struct IsReflected<T, std::void_t<decltype(T::Reflect(std::declval<TypeTable<T>&>()))>>
    : std::true_type {};

template <class T>
const TypeInfo& TypeOf();

std::string JsonTypeName(const Json& j);

template <>
struct JsonTraits<bool> {
    static void Read(const Json& j, bool& v, ReadContext& c) {
        if (j.is_boolean()) v = j.get<bool>();
        else if (j.is_number_integer()) v = j.get<long long>() != 0;
        else c.Error("expected a boolean, found " + JsonTypeName(j));
    }
    static void Write(const bool& v, Json& out) { out = v; }
};

// Whether x lies in T's range (any integer type T, char and enumeration bases included).
template <class T>
constexpr bool IntegerFits(long long x) {
    if (x < 0) return std::is_signed_v<T> && x >= static_cast<long long>(std::numeric_limits<T>::min());
    return static_cast<unsigned long long>(x) <= static_cast<unsigned long long>(std::numeric_limits<T>::max());
}
template <class T>
constexpr bool IntegerFits(unsigned long long x) {
    return x <= static_cast<unsigned long long>(std::numeric_limits<T>::max());
}

// A JSON integer (or whole number) that fits T exactly; nothing otherwise. Out-of-range
// values are refused rather than wrapped, and a number is range-checked before any cast.
template <class T>
std::optional<T> JsonInteger(const Json& j) {
    if (j.is_number_unsigned()) {
        auto u = j.get<unsigned long long>();
        if (IntegerFits<T>(u)) return static_cast<T>(u);
    } else if (j.is_number_integer()) {
        auto s = j.get<long long>();
        if (IntegerFits<T>(s)) return static_cast<T>(s);
    } else if (j.is_number_float()) {
        double d = j.get<double>();
        double lo = static_cast<double>(std::numeric_limits<T>::min());
        double hi = std::ldexp(1.0, std::numeric_limits<T>::digits);  // first value above max
        if (std::trunc(d) == d && d >= lo && d < hi) return static_cast<T>(d);
    }
    return std::nullopt;
}

// Whether a JSON number stays finite in T: a larger one would read as infinity, which
// record JSON cannot write back.
template <class T>
bool FitsFloating(double d) {
    return std::isfinite(d) && std::fabs(d) <= static_cast<double>(std::numeric_limits<T>::max());
}

template <class T>
struct JsonTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Read(const Json& j, T& v, ReadContext& c) {
        if (auto x = JsonInteger<T>(j)) v = *x;
        else if (j.is_number()) c.Error("integer " + DumpJson(j) + " is out of range or not whole");
        else c.Error("expected an integer, found " + JsonTypeName(j));
    }
    static void Write(const T& v, Json& out) { out = v; }
};

template <class T>
struct JsonTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Read(const Json& j, T& v, ReadContext& c) {
        if (!j.is_number()) c.Error("expected a number, found " + JsonTypeName(j));
        else if (!FitsFloating<T>(j.get<double>())) c.Error("number " + DumpJson(j) + " is out of range");
        else v = static_cast<T>(j.get<double>());
    }
    static void Write(const T& v, Json& out) { out = v; }
};

// The names content may use for an enumeration's values, beside their codes. Named with
// ZK_ENUM_NAMES at global scope after the enumeration:
//   ZK_ENUM_NAMES(zk::AdPosition, {"TopLeft", zk::AdPosition::TopLeft}, ...)
template <class T>
struct EnumNames {
    static constexpr bool known = false;
};

template <class T>
struct JsonTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
    static void Read(const Json& j, T& v, ReadContext& c) {
        if constexpr (EnumNames<T>::known) {
            if (j.is_string()) {
                const std::string name = j.get<std::string>();
                std::string names;
                for (const auto& [n, value] : EnumNames<T>::Table()) {
                    if (n == name) {
                        v = value;
                        return;
                    }
                    names += (names.empty() ? "" : ", ") + std::string(n);
                }
                c.Error("unknown name \"" + name + "\" (expected one of " + names + ", or a code)");
                return;
            }
        }
        if (!j.is_number_integer())
            c.Error(std::string(EnumNames<T>::known ? "expected an enumeration name or code" : "expected an enumeration code") +
                    ", found " + JsonTypeName(j));
        else if (auto x = JsonInteger<std::underlying_type_t<T>>(j)) v = static_cast<T>(*x);
        else c.Error("enumeration code " + DumpJson(j) + " is out of range");
    }
    static void Write(const T& v, Json& out) { out = static_cast<long long>(v); }
};

template <>
struct JsonTraits<std::string> {
    static void Read(const Json& j, std::string& v, ReadContext& c) {
        if (j.is_string()) v = j.get<std::string>();
        else c.Error("expected a text, found " + JsonTypeName(j));
    }
    static void Write(const std::string& v, Json& out) { out = v; }
};

// Vectors and colours: arrays ([x, y, z]) or objects ({"x":..}); colours also "#rrggbb[aa]".
void ReadFloats(const Json& j, float* dst, int n, const char* const* names, ReadContext& c);
template <>
struct JsonTraits<Vec2> {
    static void Read(const Json& j, Vec2& v, ReadContext& c) {
        static const char* const n[] = {"x", "y"};
        ReadFloats(j, &v.x, 2, n, c);
    }
    static void Write(const Vec2& v, Json& out) { out = Json::array({v.x, v.y}); }
};
template <>
struct JsonTraits<Vec3> {
    static void Read(const Json& j, Vec3& v, ReadContext& c) {
        static const char* const n[] = {"x", "y", "z"};
        ReadFloats(j, &v.x, 3, n, c);
    }
    static void Write(const Vec3& v, Json& out) { out = Json::array({v.x, v.y, v.z}); }
};
template <>
struct JsonTraits<Vec4> {
    static void Read(const Json& j, Vec4& v, ReadContext& c) {
        static const char* const n[] = {"x", "y", "z", "w"};
        ReadFloats(j, &v.x, 4, n, c);
    }
    static void Write(const Vec4& v, Json& out) { out = Json::array({v.x, v.y, v.z, v.w}); }
};
// Rotations: [x, y, z] Euler degrees or [x, y, z, w] quaternion.
template <>
struct JsonTraits<Quat> {
    static void Read(const Json& j, Quat& v, ReadContext& c);
    static void Write(const Quat& v, Json& out) { out = Json::array({v.x, v.y, v.z, v.w}); }
};
template <>
struct JsonTraits<Color> {
    static void Read(const Json& j, Color& v, ReadContext& c);
    static void Write(const Color& v, Json& out) { out = Json::array({v.r, v.g, v.b, v.a}); }
};
template <>
struct JsonTraits<Rect> {
    static void Read(const Json& j, Rect& v, ReadContext& c) {
        static const char* const n[] = {"x", "y", "width", "height"};
        ReadFloats(j, &v.x, 4, n, c);
    }
    static void Write(const Rect& v, Json& out) { out = Json::array({v.x, v.y, v.width, v.height}); }
};

template <class T>
struct JsonTraits<std::vector<T>> {
    static void Read(const Json& j, std::vector<T>& v, ReadContext& c) {
        if (!j.is_array()) {
            c.Error("expected an array, found " + JsonTypeName(j));
            return;
        }
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            ReadContext::Scope s(c, "[" + std::to_string(i) + "]");
            JsonTraits<T>::Read(j[i], v[i], c);
        }
    }
    static void Write(const std::vector<T>& v, Json& out) {
        out = Json::array();
        for (auto& e : v) {
            Json x;
            JsonTraits<T>::Write(e, x);
            out.push_back(std::move(x));
        }
    }
};

template <class T>
struct JsonTraits<std::map<std::string, T>> {
    static void Read(const Json& j, std::map<std::string, T>& v, ReadContext& c) {
        if (!j.is_object()) {
            c.Error("expected an object, found " + JsonTypeName(j));
            return;
        }
        v.clear();
        for (auto it = j.begin(); it != j.end(); ++it) {
            ReadContext::Scope s(c, it.key());
            JsonTraits<T>::Read(it.value(), v[it.key()], c);
        }
    }
    static void Write(const std::map<std::string, T>& v, Json& out) {
        out = Json::object();
        for (auto& [k, e] : v) JsonTraits<T>::Write(e, out[k]);
    }
};

// Reflected structs nest as objects; members absent from the JSON keep their values.
void ReadReflected(const TypeInfo& type, void* obj, const Json& j, ReadContext& c);
void WriteReflected(const TypeInfo& type, const void* obj, Json& out);

template <class T>
struct JsonTraits<T, std::enable_if_t<IsReflected<T>::value>> {
    static void Read(const Json& j, T& v, ReadContext& c) { ReadReflected(TypeOf<T>(), &v, j, c); }
    static void Write(const T& v, Json& out) { WriteReflected(TypeOf<T>(), &v, out); }
};

// Scene references (GameObject*, Transform*, component pointers) are paths inside the
// content being loaded; CastReference is defined with GameObject.
template <class T>
T* CastReference(Object* gameObject);

// Asset references (materials, templates, sprites) are resource paths.
std::string AssetPathOf(const Asset* a);
template <class T>
T* LoadAssetAs(const std::string& path);  // defined in content/Resources.h

template <class T>
struct JsonTraits<T*, std::enable_if_t<IsSceneReference<T>>> {
    static void Read(const Json& j, T*& v, ReadContext& c) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (!j.is_string()) {
            c.Error("expected a reference path, found " + JsonTypeName(j));
            return;
        }
        if (!c.fixups || !c.resolver) {
            c.Error("scene reference outside of scene content");
            return;
        }
        std::string p = j.get<std::string>();
        T** target = &v;
        std::vector<std::string> where = c.path;
        c.fixups->push_back([target, p, where](ReadContext& ctx) {
            Object* go = ctx.resolver->ResolveObject(p);
            T* r = go ? CastReference<T>(go) : nullptr;
            if (!r) {
                auto saved = ctx.path;
                ctx.path = where;
                ctx.Error("reference \"" + p + "\" does not resolve to a " + TypeNameOf<T>());
                ctx.path = saved;
            }
            *target = r;
        });
    }
};

template <class T>
struct JsonTraits<T*, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
    static void Read(const Json& j, T*& v, ReadContext& c) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (!j.is_string()) {
            c.Error("expected a resource path, found " + JsonTypeName(j));
            return;
        }
        v = LoadAssetAs<T>(j.get<std::string>());
        if (!v) c.Error("resource \"" + j.get<std::string>() + "\" not found");
    }
    static void Write(T* const& v, Json& out) { out = v ? Json(AssetPathOf(v)) : Json(); }
};

template <class T, class = void>
struct IsReferenceType : std::false_type {};
template <class T>
struct IsReferenceType<T*, std::enable_if_t<IsSceneReference<T>>> : std::true_type {};
// A list of scene references (a dialog's stars) is read like one reference per entry.
template <class T>
struct IsReferenceType<std::vector<T*>, std::enable_if_t<IsSceneReference<T>>> : std::true_type {};

// Shared records: a reflected record that several holders keep (read into a new object;
// null is none).
template <class T>
struct JsonTraits<std::shared_ptr<T>, std::enable_if_t<IsReflected<T>::value && !std::is_abstract_v<T>>> {
    static void Read(const Json& j, std::shared_ptr<T>& v, ReadContext& c) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        auto fresh = std::make_shared<T>();
        ReadReflected(TypeOf<T>(), fresh.get(), j, c);
        v = std::move(fresh);
    }
    static void Write(const std::shared_ptr<T>& v, Json& out) {
        if (v) WriteReflected(TypeOf<T>(), v.get(), out);
        else out = Json();
    }
};

// ---- the table ----

template <class T>
class TypeTable {
public:
    explicit TypeTable(TypeInfo& info) : info_(info) {}

    class FieldBuilder {
    public:
        explicit FieldBuilder(FieldInfo& f) : f_(f) {}
        FieldBuilder& Attr(std::string key, std::string value = "") {
            f_.attributes.push_back({std::move(key), std::move(value)});
            return *this;
        }

    private:
        FieldInfo& f_;
    };

    // The member may be declared in a base of T (a field the base's own table lacks).
    template <class M, class C>
    FieldBuilder Field(const char* name, M C::*member) {
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>);
        FieldInfo f;
        f.name = name;
        f.read = [member, name](void* o, const Json& j, ReadContext& c) {
            ReadContext::Scope s(c, name);
            JsonTraits<M>::Read(j, static_cast<T*>(o)->*member, c);
        };
        if constexpr (IsReferenceType<M>::value) {
            f.isReference = true;
        } else {
            f.write = [member](const void* o, Json& out) {
                JsonTraits<M>::Write(static_cast<const T*>(o)->*member, out);
            };
        }
        f.type = &typeid(M);
        if constexpr (std::is_copy_assignable_v<M>) {
            f.get = [member](const void* o, void* out) { *static_cast<M*>(out) = static_cast<const T*>(o)->*member; };
            f.set = [member](void* o, const void* in) { static_cast<T*>(o)->*member = *static_cast<const M*>(in); };
        }
        info_.fields.push_back(std::move(f));
        return FieldBuilder(info_.fields.back());
    }

    // A member reached through a function instead of a member pointer (an element of a
    // table the type keeps): read from and written to JSON like a field of type M.
    template <class M>
    FieldBuilder FieldVia(std::string name, std::function<M&(T&)> access) {
        FieldInfo f;
        f.name = name;
        f.read = [access, name](void* o, const Json& j, ReadContext& c) {
            ReadContext::Scope s(c, name);
            JsonTraits<M>::Read(j, access(*static_cast<T*>(o)), c);
        };
        if constexpr (IsReferenceType<M>::value) {
            f.isReference = true;
        } else {
            f.write = [access](const void* o, Json& out) {
                JsonTraits<M>::Write(access(*const_cast<T*>(static_cast<const T*>(o))), out);
            };
        }
        f.type = &typeid(M);
        if constexpr (std::is_copy_assignable_v<M>) {
            f.get = [access](const void* o, void* out) {
                *static_cast<M*>(out) = access(*const_cast<T*>(static_cast<const T*>(o)));
            };
            f.set = [access](void* o, const void* in) { access(*static_cast<T*>(o)) = *static_cast<const M*>(in); };
        }
        info_.fields.push_back(std::move(f));
        return FieldBuilder(info_.fields.back());
    }

    // An accessor pair (a property): typed access only; content and record JSON skip it.
    // Without a setter the property is read-only and its set is absent.
    template <class M>
    FieldBuilder Property(const char* name, std::function<M(const T&)> getter,
                          std::function<void(T&, const M&)> setter = {}) {
        FieldInfo f;
        f.name = name;
        f.type = &typeid(M);
        f.get = [getter](const void* o, void* out) { *static_cast<M*>(out) = getter(*static_cast<const T*>(o)); };
        if (setter)
            f.set = [setter](void* o, const void* in) { setter(*static_cast<T*>(o), *static_cast<const M*>(in)); };
        info_.properties.push_back(std::move(f));
        return FieldBuilder(info_.properties.back());
    }

    // A mark on the type (kept in TypeInfo::attributes; inherited through Base<B>()).
    void Attr(std::string key, std::string value = "") {
        info_.attributes.push_back({std::move(key), std::move(value)});
    }

    // Includes the base type's fields first (call it before this type's own fields).
    // The base's marks and properties come along, properties before this type's own.
    template <class B>
    void Base() {
        static_assert(std::is_base_of_v<B, T>);
        const TypeInfo& base = TypeOf<B>();
        for (const FieldInfo& bf : base.fields) {
            FieldInfo f = Rebased<B>(bf);
            auto r = bf.read;
            f.read = [r](void* o, const Json& j, ReadContext& c) {
                r(static_cast<B*>(static_cast<T*>(o)), j, c);
            };
            if (bf.write) {
                auto w = bf.write;
                f.write = [w](const void* o, Json& out) {
                    w(static_cast<const B*>(static_cast<const T*>(o)), out);
                };
            }
            info_.fields.push_back(std::move(f));
        }
        for (const FieldInfo& bp : base.properties) info_.properties.push_back(Rebased<B>(bp));
        for (const FieldAttribute& a : base.attributes) info_.attributes.push_back(a);
    }

private:
    // A base's member, its typed access adjusted to a T object.
    template <class B>
    static FieldInfo Rebased(const FieldInfo& bf) {
        FieldInfo f = bf;
        if (bf.get) {
            auto g = bf.get;
            f.get = [g](const void* o, void* out) { g(static_cast<const B*>(static_cast<const T*>(o)), out); };
        }
        if (bf.set) {
            auto st = bf.set;
            f.set = [st](void* o, const void* in) { st(static_cast<B*>(static_cast<T*>(o)), in); };
        }
        return f;
    }
    TypeInfo& info_;
};

template <class T>
const TypeInfo& TypeOf() {
    static const TypeInfo info = [] {
        TypeInfo i;
        i.name = TypeNameOf<T>();
        if constexpr (IsReflected<T>::value) {
            TypeTable<T> t(i);
            T::Reflect(t);
        }
        return i;
    }();
    return info;
}

// Record JSON: compact, member names in declared order.
template <class T>
Json ToJsonValue(const T& v) {
    Json out;
    JsonTraits<T>::Write(v, out);
    return out;
}
template <class T>
std::string ToJson(const T& v) {
    return DumpJson(ToJsonValue(v));
}
// Overwrites members present in the JSON; members absent keep their values. Returns false
// (with the reasons logged) on a syntax error or a value of the wrong type.
template <class T>
bool FromJsonValue(const Json& j, T& v, ReadContext* ctx = nullptr) {
    ReadContext local;
    ReadContext& c = ctx ? *ctx : local;
    int before = c.errors;
    JsonTraits<T>::Read(j, v, c);
    return c.errors == before;
}
template <class T>
bool FromJson(const std::string& text, T& v, ReadContext* ctx = nullptr) {
    std::string err;
    auto j = ParseJson(text, &err);
    if (!j) {
        ReadContext local;
        ReadContext& c = ctx ? *ctx : local;
        c.Error("JSON syntax error: " + err);
        return false;
    }
    return FromJsonValue(*j, v, ctx);
}

}  // namespace engine

// Names an enumeration's values for content (see EnumNames); codes are still read.
#define ZK_ENUM_NAMES(Enum, ...)                                                             \
    template <>                                                                              \
    struct engine::EnumNames<Enum> {                                                         \
        static constexpr bool known = true;                                                  \
        static const std::vector<std::pair<const char*, Enum>>& Table() {                    \
            static const std::vector<std::pair<const char*, Enum>> table{__VA_ARGS__};       \
            return table;                                                                    \
        }                                                                                    \
    };
