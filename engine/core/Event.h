#pragma once
// One multicast callback type. Subscribe returns a token; raising calls subscribers in
// subscription order. Subscribing and unsubscribing are safe from any thread; a handler
// that unsubscribes (itself or another) while the event is raised takes effect after it.
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

using EventToken = unsigned long long;

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    EventToken Subscribe(Handler h) {
        if (!h) return 0;
        std::lock_guard<std::mutex> lock(mutex_);
        EventToken t = ++next_;
        handlers_.push_back({t, std::make_shared<Handler>(std::move(h))});
        return t;
    }
    EventToken operator+=(Handler h) { return Subscribe(std::move(h)); }
    void Unsubscribe(EventToken t) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::erase_if(handlers_, [t](const Entry& e) { return e.token == t; });
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        handlers_.clear();
    }
    size_t Count() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return handlers_.size();
    }
    // A handler that throws is logged; the remaining handlers still run.
    void Raise(Args... args) const {
        std::vector<std::shared_ptr<Handler>> snapshot;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            snapshot.reserve(handlers_.size());
            for (auto& e : handlers_) snapshot.push_back(e.handler);
        }
        for (auto& h : snapshot) {
            try {
                (*h)(args...);
            } catch (const std::exception& ex) {
                Log::Error(std::string("Exception in event handler: ") + ex.what());
            } catch (...) {
                Log::Error("Exception in event handler");
            }
        }
    }
    void operator()(Args... args) const { Raise(args...); }

private:
    struct Entry {
        EventToken token;
        std::shared_ptr<Handler> handler;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> handlers_;
    EventToken next_ = 0;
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
