#pragma once
// One multicast callback type. Raising calls subscribers in subscription order.
// Subscribing and unsubscribing are safe from any thread; a handler that unsubscribes
// (itself or another) while the event is raised takes effect after it.
//
// Connect returns a Subscription that unhooks when it goes (or is Reset or reassigned);
// given its owner's LifeToken (an engine Object's LifeToken()), the handler also stops, and
// stops counting, the moment the owner is destroyed:
//
//   outcome_ = run.OnOutcome.Connect(LifeToken(), [this](StageOutcome o, FailReason) { ... });
//
// Subscribe returns a bare token for Unsubscribe, for subscribers that outlive the event;
// SubscribeOnce, a handler that unhooks itself as it runs.
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/LifeGuard.h"
#include "engine/core/Log.h"

namespace engine {

using EventToken = unsigned long long;

namespace detail {
// The handlers of one event, shared with its subscriptions so that one outliving the event
// finds nothing to unhook instead of a freed event.
struct EventCore {
    struct Entry {
        EventToken token;
        std::shared_ptr<void> handler;  // the event's std::function
        LifeWatch owner;
        bool owned = false;
        bool once = false;
        bool Live() const { return !owned || owner.IsAlive(); }
    };
    mutable std::mutex mutex;
    std::vector<Entry> handlers;
    EventToken next = 0;

    EventToken Add(std::shared_ptr<void> handler, LifeWatch owner, bool owned, bool once = false) {
        std::lock_guard<std::mutex> lock(mutex);
        EventToken t = ++next;
        handlers.push_back({t, std::move(handler), std::move(owner), owned, once});
        return t;
    }
    void Remove(EventToken t) {
        std::lock_guard<std::mutex> lock(mutex);
        std::erase_if(handlers, [t](const Entry& e) { return e.token == t; });
    }
};
}  // namespace detail

// One handler's hold on an event; unhooks it when destroyed. Movable, not copyable.
class Subscription {
public:
    Subscription() = default;
    Subscription(Subscription&& o) noexcept : core_(std::move(o.core_)), token_(o.token_) { o.token_ = 0; }
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            core_ = std::move(o.core_);
            token_ = o.token_;
            o.token_ = 0;
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    void Reset() {
        if (auto core = core_.lock()) core->Remove(token_);
        core_.reset();
        token_ = 0;
    }
    // Hooked to an event that still exists.
    bool Active() const { return token_ != 0 && !core_.expired(); }

private:
    template <class... Args>
    friend class Event;
    Subscription(std::weak_ptr<detail::EventCore> core, EventToken token) : core_(std::move(core)), token_(token) {}

    std::weak_ptr<detail::EventCore> core_;
    EventToken token_ = 0;
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    EventToken Subscribe(Handler h) {
        if (!h) return 0;
        return core_->Add(std::make_shared<Handler>(std::move(h)), {}, false);
    }
    EventToken operator+=(Handler h) { return Subscribe(std::move(h)); }
    void Unsubscribe(EventToken t) { core_->Remove(t); }
    // Runs at the next raise only, even when raises race on several threads.
    EventToken SubscribeOnce(Handler h) {
        if (!h) return 0;
        return core_->Add(std::make_shared<Handler>(std::move(h)), {}, false, true);
    }

    [[nodiscard]] Subscription Connect(Handler h) {
        if (!h) return {};
        return Subscription(core_, core_->Add(std::make_shared<Handler>(std::move(h)), {}, false));
    }
    // The handler runs only while the token's owner lives.
    [[nodiscard]] Subscription Connect(const LifeToken& owner, Handler h) {
        if (!h) return {};
        return Subscription(core_, core_->Add(std::make_shared<Handler>(std::move(h)), LifeWatch(owner), true));
    }

    void Clear() {
        std::lock_guard<std::mutex> lock(core_->mutex);
        core_->handlers.clear();
    }
    // Handlers that would run: one whose owner is gone no longer counts.
    size_t Count() const {
        std::lock_guard<std::mutex> lock(core_->mutex);
        size_t n = 0;
        for (const auto& e : core_->handlers) n += e.Live() ? 1 : 0;
        return n;
    }
    // A handler that throws is logged; the remaining handlers still run.
    void Raise(Args... args) const {
        struct Due {
            std::shared_ptr<void> handler;
            LifeWatch owner;
            bool owned;
        };
        std::vector<Due> snapshot;
        {
            std::lock_guard<std::mutex> lock(core_->mutex);
            snapshot.reserve(core_->handlers.size());
            for (auto& e : core_->handlers) snapshot.push_back({e.handler, e.owner, e.owned});
            std::erase_if(core_->handlers, [](const detail::EventCore::Entry& e) { return e.once; });
        }
        for (auto& d : snapshot) {
            // An owner destroyed by an earlier handler of this raise is skipped too.
            if (d.owned && !d.owner.IsAlive()) continue;
            try {
                (*static_cast<Handler*>(d.handler.get()))(args...);
            } catch (const std::exception& ex) {
                Log::Error(std::string("Exception in event handler: ") + ex.what());
            } catch (...) {
                Log::Error("Exception in event handler");
            }
        }
    }
    void operator()(Args... args) const { Raise(args...); }

private:
    std::shared_ptr<detail::EventCore> core_ = std::make_shared<detail::EventCore>();
};

// Runs a callback and logs what it throws: the guard used at every callback boundary.
template <class F>
bool SafeCall(const char* where, F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& ex) {
        Log::Error(std::string("Exception in ") + where + ": " + ex.what());
    } catch (...) {
        Log::Error(std::string("Exception in ") + where);
    }
    return false;
}

}  // namespace engine
