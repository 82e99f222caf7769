/*
 * Keeps the pending notifications in memory, mirrored to a JSON file, and shows each once its time
 * has come. Scheduling and cancelling take mutex_, load the file if that has not happened yet,
 * edit the list and write all of it back. The worker sleeps until the earliest fire time;
 * DeliverDue then takes the due entries out under the lock and shows them after releasing it.
 * Showing goes through options_.show, by default a libnotify opened at run time. The lock is not
 * recursive, so the event handlers and the shower run without it.
 */
#include "platform/notifications/DesktopNotifications.h"

#include <libnotify/notify.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Application.h"
#include "engine/core/Files.h"
#include "engine/core/Format.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/SharedLibrary.h"

namespace platform {

namespace {
// Worked out anew at each use, because the notification holds a local wall-clock time while due
// checks and sorting compare instants.
engine::SystemTime FireTime(const OneShotNotification& n) { return engine::Clock::FromLocal(n.fireAt); }
std::string Describe(const OneShotNotification& n) {
    // Titles and texts are served: quoted for the log.
    return engine::Format("{0} {1}: {2} at {3}", n.id, engine::Log::Quote(n.title), engine::Log::Quote(n.text),
                          engine::Clock::ToText(FireTime(n)));
}
}  // namespace

// Neither reads the file nor starts a thread; that waits for Initialize or the first change to the
// schedule.
DesktopNotifications::DesktopNotifications(Options options) : options_(std::move(options)) {
    // DeliverDue calls show without checking it, so it must never stay empty.
    if (!options_.show) options_.show = ShowWithLibnotify;
}

// A std::thread destroyed while still joinable ends the process, so the worker has to be joined
// first.
DesktopNotifications::~DesktopNotifications() { StopWorker(); }

void DesktopNotifications::StopWorker() {
    {
        // Set under the lock so the worker cannot miss it between testing its wait condition and
        // going to sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // mutex_ is already released here: the worker needs it to leave its loop, and joining while
    // holding it would deadlock. A second caller waits on joinMutex_, then finds nothing joinable.
    std::lock_guard<std::mutex> joining(joinMutex_);
    if (worker_.joinable()) worker_.join();
}

std::filesystem::path DesktopNotifications::FilePath() {
    return std::filesystem::path(engine::Application::persistentDataPath()) / FileName;
}

namespace {
// One stored entry; nothing (with the reason) when any part of it does not read.
std::optional<OneShotNotification> ReadEntry(const engine::Json& e, std::string& why) {
    auto field = [&](const char* name) -> const engine::Json* {
        auto it = e.find(name);
        return it == e.end() ? nullptr : &*it;
    };
    // The comma expression stores the reason first and then returns nullopt; the other failures
    // below do the same.
    if (!e.is_object()) return why = "an entry is not an object", std::nullopt;
    const engine::Json* id = field("id");
    const engine::Json* at = field("fireAt");
    const engine::Json* title = field("title");
    const engine::Json* text = field("text");
    const engine::Json* badge = field("badge");
    OneShotNotification n;
    auto idValue = id ? engine::JsonInteger<int>(*id) : std::nullopt;
    if (!idValue) return why = "an id is missing or not an integer in range", std::nullopt;
    n.id = *idValue;
    if (!at || !at->is_string()) return why = "a fireAt is missing", std::nullopt;
    auto when = engine::Clock::ParseText(at->get<std::string>());
    if (!when) return why = "fireAt \"" + at->get<std::string>() + "\" is not a date", std::nullopt;
    // The file holds what Clock::ToText wrote for the instant; in memory it becomes local time
    // again, the reverse of Save.
    n.fireAt = engine::Clock::ToLocal(*when);
    if (!title || !title->is_string() || !text || !text->is_string())
        return why = "a title or text is missing or not a text", std::nullopt;
    n.title = title->get<std::string>();
    n.text = text->get<std::string>();
    // The badge is the one optional field: absent it stays 0, but one that is present and
    // unreadable rejects the entry.
    if (badge) {
        auto b = engine::JsonInteger<int>(*badge);
        if (!b) return why = "a badge is not an integer in range", std::nullopt;
        n.badge = *b;
    }
    return n;
}
}  // namespace

void DesktopNotifications::Load() {
    if (loaded_) return;
    // Set before reading, so a file that cannot be used is not tried again and the schedule simply
    // stays empty.
    loaded_ = true;
    auto path = FilePath();
    std::string why;
    bool missing = false;
    auto text = engine::ReadStoredFile(path, engine::kRecordFileLimit, &why, &missing);
    if (!text) {
        // A missing file is the normal first launch and is passed over silently; one that exists
        // but cannot be read is set aside.
        if (!missing) engine::SetAside(path, why, "the schedule starts empty");
        return;
    }
    auto j = engine::ParseJson(*text, &why);
    const engine::Json* list = nullptr;
    if (j && j->is_object()) {
        auto it = j->find("notifications");
        if (it != j->end() && it->is_array()) list = &*it;
    }
    if (j && !list) why = "no list of notifications";
    std::vector<OneShotNotification> read;
    for (size_t i = 0; list && i < list->size(); ++i) {
        auto n = ReadEntry((*list)[i], why);
        if (!n) {
            // One bad entry rejects the whole file. Entries gather in a local vector, so pending_
            // never holds half a schedule.
            list = nullptr;
            break;
        }
        read.push_back(std::move(*n));
    }
    if (!list) {
        engine::SetAside(path, "not a notification schedule (" + why + ")", "the schedule starts empty");
        return;
    }
    pending_ = std::move(read);
}

// Writes the complete list each time, also when it is empty, so the file always replaces the
// earlier schedule as a whole.
void DesktopNotifications::Save() const {
    engine::Json list = engine::Json::array();
    for (auto& n : pending_) {
        engine::Json e;
        e["id"] = n.id;
        e["fireAt"] = engine::Clock::ToText(FireTime(n));
        e["title"] = n.title;
        e["text"] = n.text;
        e["badge"] = n.badge;
        list.push_back(std::move(e));
    }
    engine::Json j;
    j["notifications"] = std::move(list);
    engine::WriteFileAtomic(FilePath(), engine::DumpJson(j));
}

bool DesktopNotifications::IsInitialized() {
    std::lock_guard<std::mutex> lock(mutex_);
    return initialized_;
}

void DesktopNotifications::Initialize(const NotificationSettings&) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (initialized_) return;
        Load();
        auto now = engine::Clock::Now();
        size_t before = pending_.size();
        std::erase_if(pending_, [&](const OneShotNotification& n) {
            // An entry due exactly now counts as due, as in DeliverDue.
            if (FireTime(n) > now) return false;
            engine::Log::Info("Notification fell due while the game was closed: " + Describe(n));
            return true;
        });
        if (pending_.size() != before) Save();
        initialized_ = true;
        // Not once stopped or past the shutdown sequence: the process is on its way out.
        if (options_.startWorker && !stop_ && !engine::Shutdown::Closed())
            worker_ = std::thread([this] { Work(); });
    }
    // Raised after the lock is released, so a handler may schedule or cancel at once without
    // deadlocking. The early return above keeps a repeated Initialize from raising it again.
    OnInitialized.Raise();
}

void DesktopNotifications::ScheduleOneShot(const OneShotNotification& n) { ScheduleOneShots({n}); }

void DesktopNotifications::ScheduleOneShots(const std::vector<OneShotNotification>& batch) {
    if (batch.empty()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Load();
        // What one call each would leave, in one pass: every id of the batch replaces the
        // pending one, and within the batch the last notification of an id wins.
        std::unordered_map<int, size_t> last;
        // Later indexes overwrite earlier ones. For a batch with ids 1, 2, 1, last holds 1 at
        // index 2 and 2 at index 1, so the loop below appends id 2 and then the second id 1.
        for (size_t i = 0; i < batch.size(); ++i) last[batch[i].id] = i;
        std::erase_if(pending_, [&](const OneShotNotification& p) { return last.count(p.id) > 0; });
        for (size_t i = 0; i < batch.size(); ++i)
            if (last[batch[i].id] == i) pending_.push_back(batch[i]);
        Save();
        // The worker's wait tests this flag, so the notify alone would not make it work out a new
        // wake-up time.
        changed_ = true;
    }
    wake_.notify_all();
}

void DesktopNotifications::Hide(int) {
    // Shown desktop notifications belong to the notification service; nothing to hide here.
}

void DesktopNotifications::Cancel(int id) { CancelOneShots({id}); }

void DesktopNotifications::CancelOneShots(const std::vector<int>& ids) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Load();
        size_t before = pending_.size();
        const std::unordered_set<int> gone(ids.begin(), ids.end());
        std::erase_if(pending_, [&](const OneShotNotification& p) { return gone.count(p.id) > 0; });
        // Ids that match nothing leave the list as it was, and the file is not written.
        if (pending_.size() != before) Save();
    }
    wake_.notify_all();
}

void DesktopNotifications::EnablePush() {
    engine::Log::Info("Notifications: push notifications are not available on the desktop");
}

// Entries leave the list and the file before they are shown, so two callers at once cannot both
// show the same one, and a slow notification service does not block scheduling. The count includes
// those that were only logged.
int DesktopNotifications::DeliverDue() {
    std::vector<OneShotNotification> due;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Load();
        auto now = engine::Clock::Now();
        std::erase_if(pending_, [&](const OneShotNotification& n) {
            if (FireTime(n) > now) return false;
            due.push_back(n);
            return true;
        });
        if (!due.empty()) Save();
    }
    // The list is in scheduling order, not by time: of two due entries scheduled for 10:05 and
    // then 10:00, the 10:00 one is shown first.
    std::sort(due.begin(), due.end(),
              [](const OneShotNotification& a, const OneShotNotification& b) { return FireTime(a) < FireTime(b); });
    for (auto& n : due) {
        if (!options_.show(n.title, n.text))
            engine::Log::Info("Notification (no notification service answers): " + Describe(n));
    }
    return static_cast<int>(due.size());
}

std::vector<OneShotNotification> DesktopNotifications::Pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_;
}

void DesktopNotifications::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        // Wake at the next fire time, and at least every minute so a changed clock or
        // time zone is noticed.
        auto next = engine::Clock::Now() + std::chrono::minutes(1);
        // With the clock at 12:00:00, an entry for 12:00:20 gives 12:00:20, while one for 12:10
        // leaves the one-minute limit of 12:01:00. A time already past ends the wait at once.
        for (auto& n : pending_) next = std::min(next, FireTime(n));
        wake_.wait_until(lock, next, [this] { return stop_ || changed_; });
        if (stop_) break;
        // Cleared before unlocking: a change made while DeliverDue runs sets it again, and the
        // next wait returns immediately.
        changed_ = false;
        // DeliverDue locks mutex_ itself, so it must be free here.
        lock.unlock();
        DeliverDue();
        lock.lock();
    }
}

namespace {

// libnotify (with GLib and GObject under it) is opened when the first notification is
// shown, not at start-up, which it slowed down by a dozen shared libraries.
#define ZK_NOTIFY_FUNCTIONS(X)                                                              \
    X(notify_init) X(notify_get_server_info) X(notify_get_server_caps)                      \
    X(notify_notification_new) X(notify_notification_show) X(g_free) X(g_error_free)        \
    X(g_object_unref) X(g_list_free_full)

// Each pointer takes its type from the header's declaration of the function it is named after, so
// calls stay type-checked although the library is opened at run time. Use them only when ready is
// true; after a failed lookup some are still null.
struct Libnotify {
#define ZK_NOTIFY_POINTER(name) decltype(&::name) name = nullptr;
    ZK_NOTIFY_FUNCTIONS(ZK_NOTIFY_POINTER)
#undef ZK_NOTIFY_POINTER
    bool ready = false;  // found, and notify_init succeeded
};

// The static is filled once, even with several threads calling, and a failure is kept too: without
// the library, later calls do not search for it again.
const Libnotify& Notify() {
    static const Libnotify lib = [] {
        Libnotify l;
        const engine::SharedLibrary lib("libnotify.so.4");
        if (!lib.IsOpen()) {
            engine::Log::Info("Notifications: libnotify is not available (" + lib.Reason() + ")");
            return l;
        }
        // GLib's functions are found through libnotify's own dependencies.
#define ZK_NOTIFY_RESOLVE(name)                                                             \
    if (!lib.Find(#name, l.name)) return l;
        ZK_NOTIFY_FUNCTIONS(ZK_NOTIFY_RESOLVE)
#undef ZK_NOTIFY_RESOLVE
        l.ready = l.notify_init(engine::Application::productName().c_str());
        return l;
    }();
    return lib;
}

}  // namespace

// Each input character is looked at once, so the ampersands it adds are not escaped again. Text
// that already contains an entity is escaped like any other and thus shows as written. Bytes of
// multi-byte UTF-8 characters pass through unchanged.
std::string DesktopNotifications::EscapeMarkup(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

bool DesktopNotifications::ShowWithLibnotify(const std::string& title, const std::string& text) {
    const Libnotify& lib = Notify();
    if (!lib.ready) return false;
    char *name = nullptr, *vendor = nullptr, *version = nullptr, *spec = nullptr;
    // Asked only to learn whether a service answers; the four strings it returns belong to the
    // caller and are freed unread.
    if (!lib.notify_get_server_info(&name, &vendor, &version, &spec)) return false;
    lib.g_free(name);
    lib.g_free(vendor);
    lib.g_free(version);
    lib.g_free(spec);
    // Titles and bodies come from remote configuration and the schedule file. A service that
    // renders markup in the body (some in the title as well) gets both escaped.
    bool markup = false;
    GList* caps = lib.notify_get_server_caps();
    for (GList* c = caps; c; c = c->next)
        if (c->data && std::string(static_cast<const char*>(c->data)) == "body-markup") markup = true;
    // Frees the list nodes and the capability strings they hold.
    lib.g_list_free_full(caps, lib.g_free);
    const std::string shownTitle = markup ? EscapeMarkup(title) : title;
    const std::string shownText = markup ? EscapeMarkup(text) : text;
    NotifyNotification* n = lib.notify_notification_new(shownTitle.c_str(), shownText.c_str(), nullptr);
    GError* error = nullptr;
    // A failed show also returns false, so DeliverDue logs that notification instead.
    bool shown = lib.notify_notification_show(n, &error);
    if (error) lib.g_error_free(error);
    lib.g_object_unref(n);
    return shown;
}

}  // namespace platform
