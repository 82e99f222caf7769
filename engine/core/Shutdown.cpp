#include "engine/core/Shutdown.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/core/Event.h"
#include "engine/core/Reset.h"

namespace engine {

const char* ToString(ShutdownStage stage) {
    switch (stage) {
        case ShutdownStage::Requests: return "requests";
        case ShutdownStage::Services: return "services";
        case ShutdownStage::Media: return "media";
        case ShutdownStage::Saves: return "saves";
    }
    return "?";
}

struct Shutdown::Hook::Entry {
    ShutdownStage stage;
    uint64_t seq;
    std::string name;
    std::function<void()> stop;
    enum class State { Pending, Running, Stopped } state = State::Pending;
    std::thread::id runner;
};

namespace {

using Entry = Shutdown::Hook::Entry;

struct Registry {
    std::mutex mutex;
    std::condition_variable stopped;
    std::list<std::shared_ptr<Entry>> hooks;
    uint64_t seq = 0;
    bool closed = false;
    std::mutex running;  // one Run at a time
};

// Never destroyed: hooks held by static objects unregister while statics are torn down.
Registry& R() {
    static Registry* r = new Registry;
    return *r;
}

// Earlier stage first; within a stage, the later registration first.
bool StopsBefore(const Entry& a, const Entry& b) {
    if (a.stage != b.stage) return a.stage < b.stage;
    return a.seq > b.seq;
}

// The next hook to stop; the caller holds the lock.
std::shared_ptr<Entry> Next(Registry& r) {
    std::shared_ptr<Entry> best;
    for (auto& e : r.hooks)
        if (e->state == Entry::State::Pending && (!best || StopsBefore(*e, *best))) best = e;
    return best;
}

}  // namespace

Shutdown::Hook::Hook(ShutdownStage stage, std::string name, std::function<void()> stop)
    : entry_(std::make_shared<Entry>()) {
    entry_->stage = stage;
    entry_->name = std::move(name);
    entry_->stop = std::move(stop);
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    entry_->seq = ++r.seq;
    r.hooks.push_back(entry_);
}

Shutdown::Hook::~Hook() {
    Registry& r = R();
    std::unique_lock<std::mutex> lock(r.mutex);
    // A stop may destroy its own owner (and so this hook) on the thread that runs it.
    r.stopped.wait(lock, [&] {
        return entry_->state != Entry::State::Running || entry_->runner == std::this_thread::get_id();
    });
    r.hooks.remove(entry_);
}

void Shutdown::Run() {
    Registry& r = R();
    std::lock_guard<std::mutex> serial(r.running);
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        r.closed = true;
    }
    // A reset returns the process to a fresh start, which is open again.
    ResetRegistry::Add("engine::Shutdown", [] {
        std::lock_guard<std::mutex> lock(R().mutex);
        R().closed = false;
    });
    for (;;) {
        std::shared_ptr<Entry> e;
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            e = Next(r);
            if (!e) break;
            e->state = Entry::State::Running;
            e->runner = std::this_thread::get_id();
        }
        // The entry is kept alive by e even if the stop destroys its hook.
        if (e->stop) SafeCall(e->name.c_str(), e->stop);
        std::lock_guard<std::mutex> lock(r.mutex);
        e->state = Entry::State::Stopped;
        r.stopped.notify_all();
    }
}

bool Shutdown::Closed() {
    std::lock_guard<std::mutex> lock(R().mutex);
    return R().closed;
}

std::vector<std::string> Shutdown::Pending() {
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<std::shared_ptr<Entry>> pending;
    for (auto& e : r.hooks)
        if (e->state == Entry::State::Pending) pending.push_back(e);
    std::sort(pending.begin(), pending.end(), [](auto& a, auto& b) { return StopsBefore(*a, *b); });
    std::vector<std::string> names;
    for (auto& e : pending) names.push_back(e->name);
    return names;
}

}  // namespace engine
