#pragma once
// The one way to hold a process-wide instance: a settings object, a singleton's registration,
// a default store, a cache, an installed SDK, a process-wide setting.
//
//   StageScoreManager& StageScoreManager::Default() {
//       return engine::ProcessInstance<StageScoreManager>::Get(
//           [] { return std::make_unique<StageScoreManager>(DefaultKey); });
//   }
//
// Created on first use; destroyed by ResetRegistry::ResetAll() (which every test fixture
// runs), in reverse order of creation, and created afresh on the next use. Do not keep a
// reference across a reset: ask again.
//
// The reset key is the owner's qualified name ("zk::StageScoreManager"), so an owner holds
// one instance of a kind. Owner defaults to T; a class that keeps a value of another type
// (a level, a flag, a cache) names itself: ProcessInstance<int, StageManager>.
//
// Creating and resetting are safe from any thread; the instance is as thread-safe as T.
// make() runs under the slot's lock, so it must not reach the same slot.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/Reset.h"
#include "engine/core/TypeName.h"

namespace engine {

template <class T, class Owner = T>
class ProcessInstance {
public:
    // The instance, default-constructed on first use.
    static T& Get() {
        return Get([] { return std::make_unique<T>(); });
    }
    // The instance, made by make() (returning std::unique_ptr<T>) on first use.
    template <class Make>
    static T& Get(Make&& make) {
        if (T* live = slot.load(std::memory_order_acquire)) return *live;
        std::lock_guard<std::mutex> lock(mutex);
        if (T* live = slot.load(std::memory_order_relaxed)) return *live;
        std::unique_ptr<T> made = make();
        T* live = made.release();
        slot.store(live, std::memory_order_release);
        ResetRegistry::Add(Key(), [] { Reset(); });
        return *live;
    }
    // The instance, or nothing; never creates one.
    static T* Find() { return slot.load(std::memory_order_acquire); }
    static bool Exists() { return Find() != nullptr; }

    // Makes value the instance (the previous one is destroyed) and returns it.
    static T& Install(std::unique_ptr<T> value) {
        T* live = value.release();
        T* old = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            old = slot.exchange(live, std::memory_order_acq_rel);
            ResetRegistry::Add(Key(), [] { Reset(); });
        }
        delete old;
        return *live;
    }

    // Destroys the instance. The slot is empty before the destructor runs, so a destructor
    // that asks Find() sees none.
    static void Reset() {
        T* old = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            old = slot.exchange(nullptr, std::memory_order_acq_rel);
        }
        delete old;
    }

    // An owner in an anonymous namespace is spelt alike in every file: its slot's address
    // tells it apart.
    static std::string Key() {
        if constexpr (HasDistinctTypeName<Owner>()) return QualifiedTypeNameOf<Owner>();
        else return QualifiedTypeNameOf<Owner>() + "@" + std::to_string(reinterpret_cast<std::uintptr_t>(&slot));
    }

private:
    inline static std::atomic<T*> slot{nullptr};
    inline static std::mutex mutex;
};

// The installed implementation of an interface (an SDK, a system service, or a stand-in a
// test installs): what Install put there, else the default make() returns (a
// std::shared_ptr<I>) on first use. Safe from any thread; a replaced implementation is
// released outside the lock. The reset key is the interface's qualified name.
//
//   IVibrator& VibrationSdks::System() {
//       return engine::Installed<IVibrator>::Get([] { return std::make_shared<DesktopVibrator>(); });
//   }
//
// A reference returned by Get lives until the next Install or reset; Shared keeps the
// implementation alive for as long as the caller holds it.
template <class I>
class Installed {
public:
    template <class Make>
    static std::shared_ptr<I> Shared(Make&& make) {
        Slot& s = ProcessInstance<Slot, I>::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.value) s.value = make();
        return s.value;
    }
    template <class Make>
    static I& Get(Make&& make) {
        return *Shared(std::forward<Make>(make));
    }
    // What is installed, or nothing; never makes the default.
    static std::shared_ptr<I> Find() {
        Slot& s = ProcessInstance<Slot, I>::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        return s.value;
    }
    // Installs value (nothing: the default is made again at the next Get).
    static void Install(std::shared_ptr<I> value) {
        std::shared_ptr<I> old;
        Slot& s = ProcessInstance<Slot, I>::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        old = std::exchange(s.value, std::move(value));
    }

private:
    struct Slot {
        std::mutex mutex;
        std::shared_ptr<I> value;
    };
};

}  // namespace engine
