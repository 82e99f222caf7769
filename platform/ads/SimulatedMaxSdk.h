#pragma once
// A scriptable MAX SDK: loads fill or fail after a delay, displays can fail, shown ads are
// clicked, closed and pay rewards, and every notification is delivered on the
// simulation's own thread, as the real SDK does.
//
// The shutdown sequence ends the thread; the object stays usable, but delivers nothing more.
//
// Its clock is either manual (tests: nothing happens until Advance(), which returns once
// everything due has been delivered) or the real steady clock (the desktop stand-in).
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Shutdown.h"
#include "platform/ads/MaxSdk.h"

namespace platform {

class SimulatedMaxSdk : public IMaxSdk {
public:
    enum class Loads { Fill, Fail, Never };
    enum class RewardOrder { BeforeHidden, AfterHidden };
    struct Script {
        Loads loads = Loads::Fill;
        double loadDelay = 0.5;        // seconds of the simulation's clock
        int loadErrorCode = 204;       // "no fill"
        bool displayFails = false;
        int displayErrorCode = -23;
        double initDelay = 0;
        MaxConsentDialogState consentDialogState = MaxConsentDialogState::Unknown;
        int clicksPerShow = 0;
        // Seconds a full-screen ad stays before it closes by itself (watched to the end);
        // negative: it stays until CloseAd().
        double showDuration = -1;
        RewardOrder rewardOrder = RewardOrder::BeforeHidden;
        MaxReward reward{"coins", 5};
    };

    // The display error of an ad that could not be put on screen ("unspecified").
    static constexpr int DisplayUnavailableCode = -1;

    enum class ClockMode { Manual, Real };
    explicit SimulatedMaxSdk(ClockMode mode = ClockMode::Manual);
    ~SimulatedMaxSdk() override;
    SimulatedMaxSdk(const SimulatedMaxSdk&) = delete;
    SimulatedMaxSdk& operator=(const SimulatedMaxSdk&) = delete;

    // Change before the calls it should affect (read under the lock at each call).
    void SetScript(const Script& s);
    Script GetScript() const;

    // Manual clock: moves it on and waits until every notification due has been delivered.
    void Advance(double seconds);
    void Drain() { Advance(0); }
    double Now() const;

    // The player closes the full-screen ad on screen; a rewarded ad pays only when watched
    // to the end. Nothing when no ad is on screen.
    void CloseAd(bool watchedToEnd = true);
    // The SDK refreshes the banner by itself.
    void RefreshBanner();
    // Any notification, delivered on the simulation's thread after `delay`.
    void Deliver(std::function<void(MaxSdkEvents&)> notification, double delay = 0);

    // What the framework asked for, one text per call ("LoadInterstitial(unit)").
    std::vector<std::string> Calls() const;
    std::thread::id DeliveryThread() const { return worker_.get_id(); }
    bool BannerVisible() const;
    std::string SdkKey() const;

    void SetSdkKey(const std::string& key) override;
    void InitializeSdk() override;
    bool IsInitialized() const override;
    void SetHasUserConsent(bool consent) override;
    bool HasUserConsent() const override;
    void ShowMediationDebugger() override;
    void CreateBanner(const std::string& unitId, MaxBannerPosition position) override;
    void SetBannerBackgroundColor(const std::string& unitId, engine::Color color) override;
    void ShowBanner(const std::string& unitId) override;
    void HideBanner(const std::string& unitId) override;
    void DestroyBanner(const std::string& unitId) override;
    void LoadInterstitial(const std::string& unitId) override;
    void ShowInterstitial(const std::string& unitId) override;
    void LoadRewardedAd(const std::string& unitId) override;
    void ShowRewardedAd(const std::string& unitId) override;

    // What is on screen, for a stand-in that draws it (read from any thread).
    enum class Screen { None, Interstitial, Rewarded };
    struct View {
        Screen screen = Screen::None;
        double shownAt = 0;  // the simulation's clock
        bool bannerVisible = false;
        MaxBannerPosition bannerPosition = MaxBannerPosition::BottomCenter;
        engine::Color bannerColor = engine::Color::White();
    };
    View CurrentView() const;

protected:
    // Called on the caller's thread (the main thread for shows) under no lock.
    virtual void OnScreenChanged(Screen, const std::string& /*unitId*/) {}
    // Whether a full-screen ad could be put on screen now; when not, its show fails at once
    // (display error DisplayUnavailableCode), as the real SDK's does.
    virtual bool CanShowFullScreen(Screen) { return true; }
    virtual void OnBannerVisibility(bool /*visible*/, MaxBannerPosition) {}
    void Record(std::string call);

private:
    struct Item {
        double due;
        uint64_t seq;
        std::function<void()> run;
    };
    void Schedule(double delay, std::function<void()> run);  // lock held
    void Loop();
    void ScheduleLoad(const std::string& unitId, bool rewarded);  // lock held
    void ShowFullScreen(const std::string& unitId, bool rewarded);
    void CloseLocked(bool watched);
    // Ends the delivery thread; notifications still scheduled are dropped.
    void Halt();

    const ClockMode mode_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::vector<Item> items_;
    uint64_t seq_ = 0;
    int running_ = 0;
    bool stop_ = false;
    double manualNow_ = 0;
    std::chrono::steady_clock::time_point start_;

    Script script_;
    std::vector<std::string> calls_;
    std::string sdkKey_;
    bool initialized_ = false;
    bool consent_ = false;
    std::set<std::string> loadedInterstitials_, loadedRewarded_;
    std::string bannerUnit_;
    MaxBannerPosition bannerPosition_ = MaxBannerPosition::BottomCenter;
    bool bannerVisible_ = false;
    Screen screen_ = Screen::None;
    double screenSince_ = 0;
    engine::Color bannerColor_ = engine::Color::White();
    std::string screenUnit_;
    uint64_t showSerial_ = 0;
    std::mutex joinMutex_;  // the destructor and the shutdown sequence may both end the thread
    std::thread worker_;
    // Last: destroyed first, while what Halt uses is still there.
    engine::Shutdown::Hook shutdown_{engine::ShutdownStage::Services, "ad SDK simulation", [this] { Halt(); }};
};

}  // namespace platform
