/*
 * Plays the part of the ad SDK from a script, with no network. Public calls note themselves in
 * calls_, change state under mutex_ and queue their answers through Schedule; one worker thread
 * delivers these in order of due time, with the mutex released so that subscribers can call back
 * in. A full-screen ad goes from loaded, to shown, which uses up the load, to closed. On the
 * manual clock time moves through Advance alone, which also waits for the deliveries; on the real
 * clock the worker sleeps until the next one is due. Virtual hooks are called without the mutex.
 */
#include "platform/ads/SimulatedMaxSdk.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace platform {

// The thread runs Loop at once, and members are initialised in declaration order, so worker_ has
// to be declared after everything Loop touches.
SimulatedMaxSdk::SimulatedMaxSdk(ClockMode mode)
    : mode_(mode), start_(std::chrono::steady_clock::now()), worker_([this] { Loop(); }) {}

SimulatedMaxSdk::~SimulatedMaxSdk() { Halt(); }

// Stops delivery and drops what is still queued. May be called repeatedly, but not from a
// notification, since the worker cannot join itself.
void SimulatedMaxSdk::Halt() {
    {
        // Set under the mutex, so a worker about to wait cannot miss it. The lock must be gone
        // before the join, because Loop needs it to return.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // Frees a caller blocked in Advance.
    idle_.notify_all();
    // A mutex of its own keeps two callers from joining the same thread; the second finds it no
    // longer joinable.
    std::lock_guard<std::mutex> joining(joinMutex_);
    if (worker_.joinable()) worker_.join();
}

void SimulatedMaxSdk::SetScript(const Script& s) {
    std::lock_guard<std::mutex> lock(mutex_);
    script_ = s;
}
SimulatedMaxSdk::Script SimulatedMaxSdk::GetScript() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return script_;
}

// Takes no lock. The real clock reads start_, fixed at construction; the manual one reads
// manualNow_, which Advance changes under mutex_.
double SimulatedMaxSdk::Now() const {
    if (mode_ == ClockMode::Manual) return manualNow_;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

// The caller must hold mutex_; locking here would deadlock the callers that do. Negative delays
// count as zero.
void SimulatedMaxSdk::Schedule(double delay, std::function<void()> run) {
    items_.push_back({Now() + std::max(0.0, delay), ++seq_, std::move(run)});
    wake_.notify_all();
}

void SimulatedMaxSdk::Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stop_) return;
        // Equal due times fall back to the sequence number, so answers queued at the same moment
        // arrive in the order they were queued.
        auto next = std::min_element(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
            return a.due < b.due || (a.due == b.due && a.seq < b.seq);
        });
        if (next != items_.end() && next->due <= Now()) {
            // Taken out and erased before unlocking, because another thread may then add to items_
            // and invalidate the iterator.
            auto run = std::move(next->run);
            items_.erase(next);
            // Marks a delivery in progress: its item has left the queue, yet Advance must not take
            // the queue for finished.
            ++running_;
            lock.unlock();
            engine::SafeCall("MAX SDK notification", run);
            lock.lock();
            --running_;
            idle_.notify_all();
            continue;
        }
        idle_.notify_all();
        if (next == items_.end() || mode_ == ClockMode::Manual) {
            // No timeout on the manual clock: waiting alone makes nothing due, and Schedule,
            // Advance and Halt all wake the worker.
            wake_.wait(lock);
        } else {
            // Sleeps to the earliest due time. An earlier wake is harmless, as the loop searches
            // again.
            wake_.wait_until(lock, start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double>(next->due)));
        }
    }
}

// Moves the manual clock in one jump, then blocks until all due items are delivered. With a load
// delay of 0.5, Advance(10) delivers the load at time 10; a new load requested by its handler is
// due at 10.5 and stays queued. On the real clock the seconds are ignored. Calling this from a
// notification would block, since running_ cannot reach zero.
void SimulatedMaxSdk::Advance(double seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (mode_ == ClockMode::Manual) manualNow_ += std::max(0.0, seconds);
    wake_.notify_all();
    // Done when nothing due is left and no delivery runs. A delivery may schedule more.
    idle_.wait(lock, [&] {
        if (stop_) return true;  // halted: nothing more is delivered
        if (running_ > 0) return false;
        for (const Item& i : items_)
            if (i.due <= Now()) return false;
        return true;
    });
}

// Queues a caller's own notification, so it arrives on the worker thread in turn with the scripted
// ones.
void SimulatedMaxSdk::Deliver(std::function<void(MaxSdkEvents&)> notification, double delay) {
    std::lock_guard<std::mutex> lock(mutex_);
    Schedule(delay, [this, notification] { notification(events); });
}

// Locks by itself, so methods already holding mutex_ append to calls_ directly.
void SimulatedMaxSdk::Record(std::string call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
}
std::vector<std::string> SimulatedMaxSdk::Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}
bool SimulatedMaxSdk::BannerVisible() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bannerVisible_;
}
std::string SimulatedMaxSdk::SdkKey() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sdkKey_;
}

void SimulatedMaxSdk::SetSdkKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back("SetSdkKey");  // the key itself stays out of every record
    sdkKey_ = key;
}

void SimulatedMaxSdk::InitializeSdk() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back("InitializeSdk");
    // Fixed at the time of the call; a later SetScript does not alter the pending answer.
    MaxSdkConfiguration config{script_.consentDialogState};
    Schedule(script_.initDelay, [this, config] {
        {
            // Set before the event, so a subscriber asking IsInitialized gets true, and unlocked
            // again before the event so that it can ask.
            std::lock_guard<std::mutex> l(mutex_);
            initialized_ = true;
        }
        events.OnSdkInitialized(config);
    });
}
bool SimulatedMaxSdk::IsInitialized() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return initialized_;
}
void SimulatedMaxSdk::SetHasUserConsent(bool consent) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(consent ? "SetHasUserConsent(true)" : "SetHasUserConsent(false)");
    consent_ = consent;
}
bool SimulatedMaxSdk::HasUserConsent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return consent_;
}
void SimulatedMaxSdk::ShowMediationDebugger() { Record("ShowMediationDebugger"); }

// The caller holds mutex_. The script is copied, so each load keeps the behaviour in force when it
// was requested. With Never no answer comes at all, neither success nor failure.
void SimulatedMaxSdk::ScheduleLoad(const std::string& unitId, bool rewarded) {
    const Script s = script_;
    if (s.loads == Loads::Never) return;
    Schedule(s.loadDelay, [this, unitId, rewarded, s] {
        if (s.loads == Loads::Fill) {
            {
                // Ready before the event is raised, so a handler can show the ad straight away.
                // Loading a unit twice still gives one show, as this is a set.
                std::lock_guard<std::mutex> l(mutex_);
                (rewarded ? loadedRewarded_ : loadedInterstitials_).insert(unitId);
            }
            if (rewarded) events.OnRewardedAdLoaded(unitId);
            else events.OnInterstitialLoaded(unitId);
        } else {
            if (rewarded) events.OnRewardedAdLoadFailed(unitId, s.loadErrorCode);
            else events.OnInterstitialLoadFailed(unitId, s.loadErrorCode);
        }
    });
}

void SimulatedMaxSdk::CreateBanner(const std::string& unitId, MaxBannerPosition position) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back("CreateBanner(" + unitId + "," + std::to_string(static_cast<int>(position)) + ")");
    // One banner is tracked: a second call replaces unit and position. Visibility is left alone.
    bannerUnit_ = unitId;
    bannerPosition_ = position;
    const Script s = script_;
    if (s.loads == Loads::Never) return;
    Schedule(s.loadDelay, [this, unitId, s] {
        if (s.loads == Loads::Fill) events.OnBannerLoaded(unitId);
        else events.OnBannerLoadFailed(unitId, s.loadErrorCode);
    });
}
// Reports a successful load whatever the script says about loads; without a created banner it does
// nothing.
void SimulatedMaxSdk::RefreshBanner() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (bannerUnit_.empty()) return;
    const std::string unit = bannerUnit_;
    Schedule(0, [this, unit] { events.OnBannerLoaded(unit); });
}
void SimulatedMaxSdk::SetBannerBackgroundColor(const std::string& unitId, engine::Color color) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back("SetBannerBackgroundColor(" + unitId + ")");
    bannerColor_ = color;
}

// Copies all fields under one lock, so a reader on another thread gets them from the same moment.
SimulatedMaxSdk::View SimulatedMaxSdk::CurrentView() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {screen_, screenSince_, bannerVisible_, bannerPosition_, bannerColor_};
}
void SimulatedMaxSdk::ShowBanner(const std::string& unitId) {
    MaxBannerPosition p;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back("ShowBanner(" + unitId + ")");
        bannerVisible_ = true;
        p = bannerPosition_;
    }
    // Called after unlocking, with the position copied under the lock, so an override may call
    // back into the SDK.
    OnBannerVisibility(true, p);
}
void SimulatedMaxSdk::HideBanner(const std::string& unitId) {
    MaxBannerPosition p;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back("HideBanner(" + unitId + ")");
        bannerVisible_ = false;
        p = bannerPosition_;
    }
    OnBannerVisibility(false, p);
}
void SimulatedMaxSdk::DestroyBanner(const std::string& unitId) {
    MaxBannerPosition p;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back("DestroyBanner(" + unitId + ")");
        bannerVisible_ = false;
        // Ends refreshes, while position and colour remain for the next banner.
        bannerUnit_.clear();
        p = bannerPosition_;
    }
    OnBannerVisibility(false, p);
}

void SimulatedMaxSdk::LoadInterstitial(const std::string& unitId) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back("LoadInterstitial(" + unitId + ")");
    ScheduleLoad(unitId, false);
}
void SimulatedMaxSdk::LoadRewardedAd(const std::string& unitId) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back("LoadRewardedAd(" + unitId + ")");
    ScheduleLoad(unitId, true);
}
void SimulatedMaxSdk::ShowInterstitial(const std::string& unitId) { ShowFullScreen(unitId, false); }
void SimulatedMaxSdk::ShowRewardedAd(const std::string& unitId) { ShowFullScreen(unitId, true); }

void SimulatedMaxSdk::ShowFullScreen(const std::string& unitId, bool rewarded) {
    bool shown = false;
    // Asked before locking, because an override may call SDK methods that lock. It is asked even
    // when no ad is loaded.
    const bool drawable = CanShowFullScreen(rewarded ? Screen::Rewarded : Screen::Interstitial);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::string(rewarded ? "ShowRewardedAd(" : "ShowInterstitial(") + unitId + ")");
        auto& loaded = rewarded ? loadedRewarded_ : loadedInterstitials_;
        const Script s = script_;
        const bool ready = loaded.count(unitId) > 0 && screen_ == Screen::None;
        // The load is used up whether or not the show succeeds, even when another ad is on screen,
        // so a failed show needs a fresh load.
        loaded.erase(unitId);
        if (!ready || s.displayFails || !drawable) {
            // Not ready outranks not drawable, which outranks the scripted failure.
            const int code = !ready ? -24 : !drawable ? DisplayUnavailableCode : s.displayErrorCode;  // -24: not ready
            Schedule(0, [this, unitId, rewarded, code] {
                if (rewarded) events.OnRewardedAdDisplayFailed(unitId, code);
                else events.OnInterstitialDisplayFailed(unitId, code);
            });
        } else {
            screen_ = rewarded ? Screen::Rewarded : Screen::Interstitial;
            screenSince_ = Now();
            screenUnit_ = unitId;
            // Ties the timed close to this show. If ad 1 has a 5 s duration, is closed by hand at
            // 2 s and ad 2 opens at 3 s, the timer at 5 s finds serial 2 instead of 1 and leaves
            // ad 2 open.
            const uint64_t serial = ++showSerial_;
            // Queued ahead of the clicks and any close, so subscribers hear of the display first.
            Schedule(0, [this, unitId, rewarded] {
                if (rewarded) events.OnRewardedAdDisplayed(unitId);
                else events.OnInterstitialDisplayed(unitId);
            });
            for (int i = 0; i < s.clicksPerShow; ++i)
                Schedule(0, [this, unitId, rewarded] {
                    if (rewarded) events.OnRewardedAdClicked(unitId);
                    else events.OnInterstitialClicked(unitId);
                });
            if (s.showDuration >= 0)
                Schedule(s.showDuration, [this, serial] {
                    std::lock_guard<std::mutex> l(mutex_);
                    if (showSerial_ == serial && screen_ != Screen::None) CloseLocked(true);
                });
            shown = true;
        }
    }
    if (shown) OnScreenChanged(rewarded ? Screen::Rewarded : Screen::Interstitial, unitId);
}

// Does nothing when no ad is open, so a second click on close sends no second notification.
void SimulatedMaxSdk::CloseAd(bool watchedToEnd) {
    bool closed = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed = screen_ != Screen::None;
        if (closed) CloseLocked(watchedToEnd);
    }
    if (closed) OnScreenChanged(Screen::None, {});
}

// The caller holds mutex_ and has checked that an ad is open. The screen is freed before Hidden is
// delivered, so its handler can show the next ad.
void SimulatedMaxSdk::CloseLocked(bool watched) {
    const std::string unit = screenUnit_;
    const bool rewarded = screen_ == Screen::Rewarded;
    screen_ = Screen::None;
    screenUnit_.clear();
    if (!rewarded) {
        Schedule(0, [this, unit] { events.OnInterstitialHidden(unit); });
        return;
    }
    const Script s = script_;
    auto reward = [this, unit, s] { events.OnRewardedAdReceivedReward(unit, s.reward); };
    auto hidden = [this, unit] { events.OnRewardedAdHidden(unit); };
    // Both notifications have zero delay, so the order of these calls is the order of delivery. An
    // unwatched ad sends Hidden alone.
    if (watched && s.rewardOrder == RewardOrder::BeforeHidden) Schedule(0, reward);
    Schedule(0, hidden);
    if (watched && s.rewardOrder == RewardOrder::AfterHidden) Schedule(0, reward);
}

}  // namespace platform
