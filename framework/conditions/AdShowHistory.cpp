/*
 * Holds when each ad event last happened and works out the elapsed time afresh on every read, so
 * nothing here needs ticking.
 */
#include "framework/conditions/AdShowHistory.h"

#include <limits>

#include "engine/core/ProcessInstance.h"

namespace zk {

namespace {
// What "never" measures as.
constexpr TimeSpan Never = TimeSpan(std::numeric_limits<TimeSpan::rep>::max() / 4);

// Before the first event the result is Never, so a test for "at least 10 s since" passes and "at
// most" fails.
TimeSpan Since(const std::optional<engine::SystemTime>& t) {
    if (!t) return Never;
    return std::chrono::duration_cast<TimeSpan>(engine::Clock::Now() - *t);
}
}  // namespace

AdShowHistory& AdShowHistory::Instance() { return engine::ProcessInstance<AdShowHistory>::Get(); }

void AdShowHistory::RecordInterstitialClosed(int totalGames) {
    lastInterstitial = engine::Clock::Now();
    totalGamesOnLastInterstitial = totalGames;
}

void AdShowHistory::RecordRewardPaid() { lastRewardSuccess = engine::Clock::Now(); }

TimeSpan AdShowHistory::SinceLastInterstitial() const { return Since(lastInterstitial); }
TimeSpan AdShowHistory::SinceLastRewardSuccess() const { return Since(lastRewardSuccess); }

}  // namespace zk
