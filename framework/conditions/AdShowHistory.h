#pragma once
// When an interstitial last closed and a rewarded video last paid, as the interval and
// play-count conditions measure them. The ad service records here; the conditions read here,
// so neither reaches the other. Once per process (reset with the process state); main thread.
#include <optional>

#include "engine/core/Clock.h"
#include "framework/core/SerializableTimeSpan.h"

namespace zk {

class AdShowHistory {
public:
    static AdShowHistory& Instance();

    void RecordInterstitialClosed(int totalGames);
    void RecordRewardPaid();

    // A duration no threshold reaches when it has not happened yet in this process.
    TimeSpan SinceLastInterstitial() const;
    TimeSpan SinceLastRewardSuccess() const;
    // The player's total games when the last interstitial closed (0 before the first).
    int TotalGamesOnLastInterstitial() const { return totalGamesOnLastInterstitial; }

private:
    std::optional<engine::SystemTime> lastInterstitial;
    int totalGamesOnLastInterstitial = 0;
    std::optional<engine::SystemTime> lastRewardSuccess;
};

}  // namespace zk
