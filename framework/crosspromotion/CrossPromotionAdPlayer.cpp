/*
 * Shows one cross-promotion entry at a time and reports what happens to it. Play takes the next
 * entry from the manager, binds the button to it and gives its clip to the video player, whose
 * start callback sends the impression request. A tap opens the address stored by Play. In the
 * editor neither step reaches the network or analytics.
 */
#include "framework/crosspromotion/CrossPromotionAdPlayer.h"

#include <chrono>
#include <future>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "framework/analytics/AnalyticsAdapter.h"
#include "framework/analytics/DefaultEventKeys.h"
#include "framework/crosspromotion/CrossPromotionAdManager.h"
#include "platform/http/HttpClient.h"

namespace zk {

namespace {
// An entry may have no clip; analytics then gets an empty name instead of a null dereference.
std::string ClipName(const CrossPromotionAdSetting& s) { return s.VideoClip ? s.VideoClip->name() : std::string(); }
}  // namespace

void CrossPromotionAdPlayer::Start() {
    started_ = true;
    if (playOnStart) Play();
}

// Enabling before Start has run is ignored, so with both flags set the first showing does not play
// twice.
void CrossPromotionAdPlayer::OnEnable() {
    if (started_ && playOnEnable) Play();
}

void CrossPromotionAdPlayer::Show() {
    if (!canvasGroup) return;
    canvasGroup->alpha = 1;
    canvasGroup->interactable = true;
    canvasGroup->blocksRaycasts = true;
}

// Only the canvas group changes: a clip that is playing goes on. The two input flags follow alpha
// so that an invisible panel takes no taps.
void CrossPromotionAdPlayer::Hide() {
    if (!canvasGroup) return;
    canvasGroup->alpha = 0;
    canvasGroup->interactable = false;
    canvasGroup->blocksRaycasts = false;
}

void CrossPromotionAdPlayer::Play() {
    Show();
    auto next = CrossPromotionAdManager::Instance().GetNextAvailableCrossPromotionAdSetting();
    if (!next) {
        engine::Log::Warning("no cross-promotion-ad available");
        Hide();
        return;
    }
    // The callbacks below outlive this call, so each captures its own copy of the entry.
    const CrossPromotionAdSetting setting = *next;
    if (adTitle) adTitle->text = setting.AppTitleText;

    // Only the entry on show may answer a tap: every earlier listener goes.
    clickAddress_.clear();
    if (crossPromotionAdButton) {
        crossPromotionAdButton->onClick.Clear();
        crossPromotionAdButton->onClickCalls.clear();
        // Without a click link no listener is added and clickAddress_ stays empty.
        if (!setting.ClickLink().empty()) {
            clickAddress_ = CrossPromotionAdManager::Instance().TrackingAddress(setting.ClickLink());
            crossPromotionAdButton->onClick.Subscribe([this, setting] { OnClick(setting); });
        }
    }
    // The callback comes only after the clip is prepared. If another Play replaces the clip before
    // that, the video player stops the waiting routine and the old entry reports no impression.
    if (uiVideoPlayer) uiVideoPlayer->Play(setting.VideoClip, [this, setting] { OnPlayStart(setting); });
}

void CrossPromotionAdPlayer::OnPlayStart(const CrossPromotionAdSetting& setting) {
    engine::Log::InfoF("cross-promotion-ad for {0} shown", setting.AppTitleText);
    // An entry without an impression link skips the analytics event below as well as the request.
    if (setting.ImpressionLink().empty()) return;
    const std::string address = CrossPromotionAdManager::Instance().TrackingAddress(setting.ImpressionLink());
    if (engine::Application::isEditor()) {
        engine::Log::InfoF("skipped sending request for {0}", address);
        return;
    }
    StartRoutine(SendRequest(address));
    AnalyticsManager::Instance().SendEvent(DefaultEventKeys::StartCrossPromotionAdKey(), setting.AppIdentifier,
                                           ClipName(setting));
}

void CrossPromotionAdPlayer::OnClick(const CrossPromotionAdSetting& setting) {
    engine::Log::InfoF("cross-promotion-ad for {0} clicked", setting.AppTitleText);
    if (engine::Application::isEditor()) {
        engine::Log::InfoF("skipped sending request for {0}", clickAddress_);
        return;
    }
    // This is the address built when the entry was shown; an advertising identifier that arrived
    // since is not in it.
    engine::Application::OpenURL(clickAddress_);
    AnalyticsManager::Instance().SendEvent(DefaultEventKeys::ClickCrossPromotionAdKey(), setting.AppIdentifier,
                                           ClipName(setting));
}

// The request runs on the HTTP client's worker; this routine only looks at it each frame,
// so the main thread never blocks on the network.
engine::Routine CrossPromotionAdPlayer::SendRequest(std::string address) {
    platform::HttpRequest request;
    request.url = std::move(address);
    // The future lives in the coroutine's frame, so the pointer taken to it below stays valid
    // while the routine is suspended.
    std::future<platform::HttpResponse> answer = platform::HttpClient::GetAsync(request);
    // The predicate captures a plain pointer: GCC 12 destroys a co_await operand's
    // non-trivial captures twice.
    std::future<platform::HttpResponse>* pending = &answer;
    co_await engine::WaitUntil([pending] { return pending->wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    // The answer is ready by now, so get() does not block; it may be called only once on a future.
    platform::HttpResponse response = answer.get();
    if (response.error != platform::HttpError::None)
        engine::Log::Info("Error While Sending: " +
                          engine::Log::Quote(response.errorText.empty() ? response.Describe() : response.errorText));
    else  // the tracking server's answer is outside text: quoted and cut
        engine::Log::Info("Received: " + engine::Log::Quote(response.body));
}

}  // namespace zk
