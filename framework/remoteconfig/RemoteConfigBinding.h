#pragma once
// Bindings: scene components declare, in their reflection table, members that remote
// configuration may tune. RemoteConfigManager::RegisterRemoteConfigValuesInCurrentScene()
// binds them and hands their current values to the service as defaults; every activation
// then writes the active remote values into them.
//
//   class EnemySpeed : public engine::Component {
//   public:
//       float speed = 2.5f;
//       static void Reflect(engine::TypeTable<EnemySpeed>& t) {
//           zk::RemoteConfigurableAttribute::Mark(t);                          // the class
//           zk::RemoteConfigValueAttribute("enemy_speed").Mark(t.Field("speed", &EnemySpeed::speed));
//           zk::RemoteConfigValueAttribute().Mark(t.Property<int>("Lives", getter, setter));  // key "Lives"
//       }
//   };
//
// Marks are the table's generic attributes: a subclass that includes its base's table
// (t.Base<B>()) inherits the class mark and the member marks. Supported member types: bool,
// float, double, 32- and 64-bit integers, std::string. A binding holds its component for
// the life of the process: bind only components that live as long (objects kept across
// scene loads), or scan again after a scene load.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/core/Reflection.h"
#include "engine/scene/Component.h"
#include "platform/remoteconfig/RemoteConfig.h"

namespace zk {

using RemoteConfigDefaults = platform::RemoteConfigDefaults;

// The class mark: only components whose table carries it are scanned.
struct RemoteConfigurableAttribute {
    static constexpr const char* Name = "RemoteConfigurable";
    template <class T>
    static void Mark(engine::TypeTable<T>& t) { t.Attr(Name); }
    // Whether a type's table carries the mark (inherited marks included).
    static bool IsOn(const engine::TypeInfo& type) { return type.Attribute(Name) != nullptr; }
};

// The member mark, with an optional key; without one the member's own name is the key.
// An empty key is used as it is.
class RemoteConfigValueAttribute {
public:
    static constexpr const char* KeyedName = "RemoteConfigValue";
    static constexpr const char* UnkeyedName = "RemoteConfigValue.NoKey";

    RemoteConfigValueAttribute() = default;
    explicit RemoteConfigValueAttribute(std::string key) : Key(std::move(key)) {}

    std::optional<std::string> Key;

    template <class Builder>
    void Mark(Builder&& member) const {
        if (Key) member.Attr(KeyedName, *Key);
        else member.Attr(UnkeyedName);
    }
    // The member's marks in order; nothing when it has none.
    static std::vector<RemoteConfigValueAttribute> Of(const engine::FieldInfo& member);
};

// A member whose type no binding serves.
class NotImplementedError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class RemoteConfigBinding {
public:
    virtual ~RemoteConfigBinding() = default;
    std::string Key;
    // Reads the key's active value from the service and writes it into the member.
    virtual void UpdateValue() = 0;
    // Enters the default into the map, once per binding.
    virtual void RegisterSelfWith(RemoteConfigDefaults& defaults) = 0;
    virtual std::string ToString() const = 0;

protected:
    explicit RemoteConfigBinding(std::string key) : Key(std::move(key)) {}
};

template <class T>
class RemoteConfigBindingOf : public RemoteConfigBinding {
public:
    using Getter = std::function<T(const std::string&)>;
    using Setter = std::function<void(const T&)>;

    bool hasRegistered = false;
    T DefaultValue;
    Getter getter;
    Setter setter;

    // The member at once holds its value converted to T and back.
    RemoteConfigBindingOf(std::string key, T defaultValue, Getter get, Setter set)
        : RemoteConfigBinding(std::move(key)),
          DefaultValue(std::move(defaultValue)),
          getter(std::move(get)),
          setter(std::move(set)) {
        setter(DefaultValue);
    }
    void UpdateValue() override { setter(getter(Key)); }
    void RegisterSelfWith(RemoteConfigDefaults& defaults) override {
        if (hasRegistered) return;
        defaults[Key] = DefaultValue;
        hasRegistered = true;
    }
    std::string ToString() const override;
};

class RemoteConfigBindingBool : public RemoteConfigBindingOf<bool> {
public:
    RemoteConfigBindingBool(std::string key, bool defaultValue, Getter get, Setter set)
        : RemoteConfigBindingOf(std::move(key), defaultValue, std::move(get), std::move(set)) {}
};
class RemoteConfigBindingDouble : public RemoteConfigBindingOf<double> {
public:
    RemoteConfigBindingDouble(std::string key, double defaultValue, Getter get, Setter set)
        : RemoteConfigBindingOf(std::move(key), defaultValue, std::move(get), std::move(set)) {}
};
class RemoteConfigBindingLong : public RemoteConfigBindingOf<int64_t> {
public:
    RemoteConfigBindingLong(std::string key, int64_t defaultValue, Getter get, Setter set)
        : RemoteConfigBindingOf(std::move(key), defaultValue, std::move(get), std::move(set)) {}
};
class RemoteConfigBindingString : public RemoteConfigBindingOf<std::string> {
public:
    RemoteConfigBindingString(std::string key, std::string defaultValue, Getter get, Setter set)
        : RemoteConfigBindingOf(std::move(key), std::move(defaultValue), std::move(get), std::move(set)) {}
};

class RemoteConfigBindingFactory {
public:
    // member: a field or property of the component's table. Throws NotImplementedError
    // for an unsupported type, std::logic_error for a property without a setter.
    static std::unique_ptr<RemoteConfigBinding> Create(const std::string& key, engine::Component& component,
                                                       const engine::FieldInfo& member);
};

// "RemoteConfigBinding(Name:{0}, DefaultValue:{1})"; booleans as True/False.
std::string FormatBinding(const std::string& key, const std::string& defaultText);
template <class T>
std::string RemoteConfigBindingOf<T>::ToString() const {
    if constexpr (std::is_same_v<T, bool>) return FormatBinding(Key, DefaultValue ? "True" : "False");
    else if constexpr (std::is_same_v<T, std::string>) return FormatBinding(Key, DefaultValue);
    else return FormatBinding(Key, platform::DefaultToText(platform::RemoteConfigDefault(DefaultValue)));
}

}  // namespace zk
