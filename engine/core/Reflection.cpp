/*
 * Turns JSON values into C++ members and back, working from the field table a type declares.
 * ReadReflected walks that table and calls each matching field's reader, which adds its name to
 * the context's path and may come back here for a nested record; WriteReflected makes the opposite
 * trip. Vectors, rotations and colours go through ReadFloats. Problems are not thrown: they are
 * counted and logged through the shared ReadContext, and reading carries on, so a caller learns of
 * failure by comparing the error count before and after.
 */
#include "engine/core/Reflection.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Asset.h"
#include "engine/core/Log.h"

namespace engine {

std::string ReadContext::PathText() const {
    std::string s;
    for (auto& p : path) {
        // An index segment joins without a dot: "levels", "[2]", "name" gives levels[2].name.
        if (!s.empty() && p.front() != '[') s += '.';
        s += p;
    }
    return s.empty() ? "(root)" : s;
}

void ReadContext::Error(const std::string& reason) {
    // Counted before the quiet test, because callers detect failure from the count even when
    // nothing is logged.
    ++errors;
    if (quiet) return;
    Log::Error((file.empty() ? std::string("JSON") : file) + ": " + PathText() + ": " + reason);
}

std::string JsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "an integer";
        case Json::value_t::number_float: return "a number";
        case Json::value_t::string: return "a text";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        default: return "an unsupported value";
    }
}

// dst must point at n floats in a row, with names holding n entries. An array is checked whole
// before anything is stored, so one bad element leaves dst untouched; an object is taken member by
// member, so good members are stored beside bad or absent ones.
void ReadFloats(const Json& j, float* dst, int n, const char* const* names, ReadContext& c) {
    if (j.is_array()) {
        if (static_cast<int>(j.size()) != n) {
            c.Error("expected " + std::to_string(n) + " numbers, found " + std::to_string(j.size()));
            return;
        }
        for (int i = 0; i < n; ++i) {
            if (!j[static_cast<size_t>(i)].is_number()) {
                c.Error("expected numbers in the array");
                return;
            }
            if (!FitsFloating<float>(j[static_cast<size_t>(i)].get<double>())) {
                c.Error("number " + DumpJson(j[static_cast<size_t>(i)]) + " is out of range");
                return;
            }
        }
        for (int i = 0; i < n; ++i) dst[i] = j[static_cast<size_t>(i)].get<float>();
        return;
    }
    if (j.is_object()) {
        for (int i = 0; i < n; ++i) {
            auto it = j.find(names[i]);
            if (it == j.end()) continue;
            if (!it->is_number()) {
                c.Error(std::string("expected a number for ") + names[i]);
                continue;
            }
            if (!FitsFloating<float>(it->get<double>())) {
                c.Error(std::string("number out of range for ") + names[i]);
                continue;
            }
            dst[i] = it->get<float>();
        }
        return;
    }
    c.Error("expected an array of numbers, found " + JsonTypeName(j));
}

void JsonTraits<Quat>::Read(const Json& j, Quat& v, ReadContext& c) {
    if (j.is_array() && j.size() == 3) {
        Vec3 e;
        JsonTraits<Vec3>::Read(j, e, c);
        v = Quat::Euler(e);
        return;
    }
    static const char* const n[] = {"x", "y", "z", "w"};
    Quat q;
    // The context may already hold errors from earlier fields, so only a rise during this read
    // counts.
    int before = c.errors;
    ReadFloats(j, &q.x, 4, n, c);
    if (c.errors != before) return;  // a wrong value leaves the member as it was
    // One already unit to float precision stays as written, so what was written reads
    // back unchanged; renormalising it would move its last bits on every round trip.
    float len2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // The tolerance is about 4.8e-7 on the squared length: [0, 0, 0, 2] has 4 and is scaled to
    // unit length.
    v = std::fabs(len2 - 1.0f) <= 4 * std::numeric_limits<float>::epsilon() ? q : q.Normalized();
}

void JsonTraits<Color>::Read(const Json& j, Color& v, ReadContext& c) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (!s.empty() && s[0] == '#') s = s.substr(1);
        if (s.size() != 6 && s.size() != 8) {
            c.Error("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
            return;
        }
        // Hex digits only: stoul alone would also take a sign, spaces or "0x".
        unsigned long bits = 0;
        bool hex = std::all_of(s.begin(), s.end(),
                               [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)) != 0; });
        if (!hex) {
            c.Error("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
            return;
        }
        bits = std::stoul(s, nullptr, 16);
        // Six digits carry no alpha, so opaque is appended: ff8000 becomes ff8000ff, and the
        // shifts below then serve both lengths.
        if (s.size() == 6) bits = (bits << 8) | 0xff;
        v = {((bits >> 24) & 0xff) / 255.0f, ((bits >> 16) & 0xff) / 255.0f,
             ((bits >> 8) & 0xff) / 255.0f, (bits & 0xff) / 255.0f};
        return;
    }
    if (j.is_array() && j.size() == 3) {
        static const char* const n3[] = {"r", "g", "b"};
        float f[3] = {v.r, v.g, v.b};
        ReadFloats(j, f, 3, n3, c);
        v = {f[0], f[1], f[2], 1.0f};
        return;
    }
    static const char* const n[] = {"r", "g", "b", "a"};
    // An array must have four numbers here; in an object, absent channels keep their current
    // values.
    ReadFloats(j, &v.r, 4, n, c);
}

// obj must point at an object of the type the table describes, since the field readers cast it
// back unchecked. Fields are read in table order, not in the order of the JSON.
void ReadReflected(const TypeInfo& type, void* obj, const Json& j, ReadContext& c) {
    if (!j.is_object()) {
        c.Error("expected an object for " + type.name + ", found " + JsonTypeName(j));
        return;
    }
    for (const FieldInfo& f : type.fields) {
        auto it = j.find(f.name);
        if (it == j.end()) continue;
        f.read(obj, *it, c);
    }
    if (c.warnUnknownFields && !c.quiet) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "type" || type.Find(it.key())) continue;
            Log::Warning((c.file.empty() ? std::string("JSON") : c.file) + ": " + (c.path.empty() ? "" : c.PathText() + ": ") +
                         "unknown field \"" + it.key() + "\" (no field of " + type.name + " has that name; it is ignored)");
        }
    }
}

void WriteReflected(const TypeInfo& type, const void* obj, Json& out) {
    out = Json::object();
    // Testing write before indexing out matters: indexing would add a null member for a scene
    // reference, which has no writer.
    for (const FieldInfo& f : type.fields)
        if (f.write) f.write(obj, out[f.name]);
}

std::string AssetPathOf(const Asset* a) { return a ? a->resourcePath() : std::string(); }

}  // namespace engine
