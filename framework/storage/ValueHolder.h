#pragma once
// Lets a single value be stored as an object with the one member "value".
#include "engine/core/Reflection.h"

namespace zk {

template <class T>
struct ValueHolder {
    T value{};
    ValueHolder() = default;
    explicit ValueHolder(T v) : value(std::move(v)) {}
    static void Reflect(engine::TypeTable<ValueHolder>& t) {
        t.Field("value", &ValueHolder::value);
    }
};

}  // namespace zk
