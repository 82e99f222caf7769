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
// The key is the owner's qualified name ("zk::StageScoreManager"). Owner defaults to T; a
// class that keeps a value of another type (a level, a flag, a cache) names itself:
// ProcessInstance<int, StageManager>. An owner may keep values of several types; each
// slot registers its own reset (the owner's key and the value's type).
//
// Creating and resetting are safe from any thread; the instance is as thread-safe as T.
// make() runs under the slot's lock, so it must not reach the same slot.
//
// A thread other than the one that resets (an SDK's callback thread, a worker) enters the
// instance through Use(): the reset waits until every Lease has ended before it destroys the
// instance, so the thread never works on a destroyed one. A lease that starts after the
// reset took the instance away makes a new one. Hold a lease briefly, and never across a
// wait for the thread that resets.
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
        ResetRegistry::Add(ResetKey(), [] { Reset(); });
        return *live;
    }
    // The instance held for as long as the lease lives; a reset waits for it to end.
    class Lease {
    public:
        T& operator*() const { return *value_; }
        T* operator->() const { return value_; }
        ~Lease() {
            if (users.fetch_sub(1, std::memory_order_seq_cst) == 1) users.notify_all();
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

    private:
        friend class ProcessInstance;
        explicit Lease(T* value) : value_(value) {}
        T* value_;
    };
    static Lease Use() {
        return Use([] { return std::make_unique<T>(); });
    }
    template <class Make>
    static Lease Use(Make&& make) {
        // Counted before the slot is read: a reset that empties the slot afterwards sees
        // this lease and waits for it (both sides sequentially consistent).
        users.fetch_add(1, std::memory_order_seq_cst);
        T* live = slot.load(std::memory_order_seq_cst);
        if (!live) live = &Get(std::forward<Make>(make));
        return Lease(live);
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
            ResetRegistry::Add(ResetKey(), [] { Reset(); });
        }
        Retire(old);
        return *live;
    }

    // Destroys the instance once no lease is held on it. The slot is empty before the
    // destructor runs, so a destructor that asks Find() sees none.
    static void Reset() {
        T* old = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            old = slot.exchange(nullptr, std::memory_order_seq_cst);
        }
        Retire(old);
    }

    // An owner in an anonymous namespace is spelt alike in every file: its slot's address
    // tells it apart.
    static std::string Key() {
        if constexpr (HasDistinctTypeName<Owner>()) return QualifiedTypeNameOf<Owner>();
        else return QualifiedTypeNameOf<Owner>() + "@" + std::to_string(reinterpret_cast<std::uintptr_t>(&slot));
    }

private:
    // One registry entry per slot: two slots of one owner must not replace each other's.
    static std::string ResetKey() {
        std::string k = Key() + " " + QualifiedTypeNameOf<T>();
        if constexpr (!HasDistinctTypeName<T>())
            k += "@" + std::to_string(reinterpret_cast<std::uintptr_t>(&slot));
        return k;
    }
    // Destroys an instance already taken out of the slot, once every lease has ended.
    static void Retire(T* old) {
        if (!old) return;
        for (int n = users.load(std::memory_order_seq_cst); n != 0; n = users.load(std::memory_order_seq_cst))
            users.wait(n, std::memory_order_seq_cst);
        delete old;
    }

    inline static std::atomic<T*> slot{nullptr};
    inline static std::mutex mutex;
    inline static std::atomic<int> users{0};  // leases held, on any instance of the slot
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
        auto s = ProcessInstance<Slot, I>::Use();
        std::lock_guard<std::mutex> lock(s->mutex);
        if (!s->value) s->value = make();
        return s->value;
    }
    template <class Make>
    static I& Get(Make&& make) {
        return *Shared(std::forward<Make>(make));
    }
    // What is installed, or nothing; never makes the default.
    static std::shared_ptr<I> Find() {
        auto s = ProcessInstance<Slot, I>::Use();
        std::lock_guard<std::mutex> lock(s->mutex);
        return s->value;
    }
    // Installs value (nothing: the default is made again at the next Get).
    static void Install(std::shared_ptr<I> value) {
        std::shared_ptr<I> old;
        auto s = ProcessInstance<Slot, I>::Use();
        std::lock_guard<std::mutex> lock(s->mutex);
        old = std::exchange(s->value, std::move(value));
    }

private:
    struct Slot {
        std::mutex mutex;
        std::shared_ptr<I> value;
    };
};

}  // namespace engine
