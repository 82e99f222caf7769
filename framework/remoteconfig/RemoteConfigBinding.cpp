/*
 * Builds the binding that connects one reflected component member to one remote configuration key.
 * Create picks the binding class by the member's exact type, reads the member's current value as
 * the default, and supplies a getter that asks the service and a setter that writes through the
 * reflection table. The binding's constructor calls that setter at once with the default; later
 * UpdateValue calls run getter and setter in turn.
 */
#include "framework/remoteconfig/RemoteConfigBinding.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/core/Format.h"

namespace zk {

namespace {

std::string FullName(const std::type_info& t) {
    int status = 0;
    // The demangled name is allocated with malloc, hence std::free as the deleter. If demangling
    // fails, the raw type name is used.
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && d ? std::string(d.get()) : std::string(t.name());
}

platform::RemoteConfigValue Read(const std::string& key) { return platform::RemoteConfigSdks::RemoteConfig().GetValue(key); }

// The value is filled through a plain pointer, so M has to be the member's exact type; Create
// makes sure of it by comparing type_info first.
template <class M>
M Current(engine::Component& c, const engine::FieldInfo& f) {
    M v{};
    f.get(&c, &v);
    return v;
}

// Writes through the member; a property without a setter refuses. A component destroyed
// since (its stage was replaced) is left alone instead of written after its end.
template <class M>
std::function<void(const M&)> WriterOf(engine::Component& c, const engine::FieldInfo& f) {
    if (!f.set) {
        std::string name = f.name;
        // The binding's constructor already calls its setter, so this exception comes out of
        // Create and not out of a later update.
        return [name](const M&) {
            throw std::logic_error("RemoteConfigBinding: property " + name + " has no setter");
        };
    }
    // The setter is copied, so the returned function does not depend on the FieldInfo staying
    // alive.
    auto set = f.set;
    engine::WeakRef<engine::Component> target(&c);
    return [set, target](const M& v) {
        if (engine::Component* alive = target.Get()) set(alive, &v);
    };
}

}  // namespace

// A member may carry several marks, and each gives its own entry. A mark without a key leaves Key
// empty, which is distinct from a key that is an empty string.
std::vector<RemoteConfigValueAttribute> RemoteConfigValueAttribute::Of(const engine::FieldInfo& member) {
    std::vector<RemoteConfigValueAttribute> marks;
    for (auto& a : member.attributes) {
        if (a.key == KeyedName) marks.emplace_back(a.value);
        else if (a.key == UnkeyedName) marks.emplace_back();
    }
    return marks;
}

std::string FormatBinding(const std::string& key, const std::string& defaultText) {
    return engine::Format("RemoteConfigBinding(Name:{0}, DefaultValue:{1})", key, defaultText);
}

std::unique_ptr<RemoteConfigBinding> RemoteConfigBindingFactory::Create(const std::string& key,
                                                                        engine::Component& component,
                                                                        const engine::FieldInfo& member) {
    // A member without type information is treated as void, which matches no branch and ends in
    // the exception.
    const std::type_info& t = member.type ? *member.type : typeid(void);
    if (!member.get)
        throw NotImplementedError("RemoteConfigBinding currently doesn't support " + FullName(t));
    if (t == typeid(bool)) {
        auto write = WriterOf<bool>(component, member);
        return std::make_unique<RemoteConfigBindingBool>(
            key, Current<bool>(component, member), [](const std::string& k) { return Read(k).BooleanValue; },
            [write](const bool& v) { write(v); });
    }
    // Floats share the double binding: widening the default is exact, while a remote value such as
    // 0.1 is rounded to the nearest float when written.
    if (t == typeid(float)) {
        auto write = WriterOf<float>(component, member);
        return std::make_unique<RemoteConfigBindingDouble>(
            key, static_cast<double>(Current<float>(component, member)),
            [](const std::string& k) { return Read(k).DoubleValue; },
            [write](const double& v) { write(static_cast<float>(v)); });
    }
    if (t == typeid(double)) {
        auto write = WriterOf<double>(component, member);
        return std::make_unique<RemoteConfigBindingDouble>(
            key, Current<double>(component, member), [](const std::string& k) { return Read(k).DoubleValue; },
            [write](const double& v) { write(v); });
    }
    // The binding works in 64 bits and the write narrows: a remote 4294967301, which is 2^32 + 5,
    // arrives in the member as 5.
    if (t == typeid(int32_t)) {
        auto write = WriterOf<int32_t>(component, member);
        return std::make_unique<RemoteConfigBindingLong>(
            key, static_cast<int64_t>(Current<int32_t>(component, member)),
            [](const std::string& k) { return Read(k).LongValue; },
            // The low 32 bits, as the 32-bit member keeps them.
            [write](const int64_t& v) { write(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)))); });
    }
    // long and long long are distinct types even where both have 64 bits, and int64_t names just
    // one of them, so each needs a writer of its own type.
    if (t == typeid(long) || t == typeid(long long)) {
        if (t == typeid(long)) {
            auto write = WriterOf<long>(component, member);
            return std::make_unique<RemoteConfigBindingLong>(
                key, static_cast<int64_t>(Current<long>(component, member)),
                [](const std::string& k) { return Read(k).LongValue; },
                [write](const int64_t& v) { write(static_cast<long>(v)); });
        }
        auto write = WriterOf<long long>(component, member);
        return std::make_unique<RemoteConfigBindingLong>(
            key, static_cast<int64_t>(Current<long long>(component, member)),
            [](const std::string& k) { return Read(k).LongValue; },
            [write](const int64_t& v) { write(static_cast<long long>(v)); });
    }
    if (t == typeid(std::string)) {
        auto write = WriterOf<std::string>(component, member);
        return std::make_unique<RemoteConfigBindingString>(
            key, Current<std::string>(component, member), [](const std::string& k) { return Read(k).StringValue; },
            [write](const std::string& v) { write(v); });
    }
    // The comparisons do not consider conversions, so a type such as unsigned int ends up here
    // although its values would fit into 64 bits.
    throw NotImplementedError("RemoteConfigBinding currently doesn't support " + FullName(t));
}

}  // namespace zk
