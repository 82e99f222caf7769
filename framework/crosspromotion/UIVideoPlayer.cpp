#include "framework/crosspromotion/UIVideoPlayer.h"

#include "engine/core/Log.h"

namespace zk {

void UIVideoPlayer::Awake() {
    image = GetComponent<engine::RawImage>();
    videoPlayer = GetComponent<engine::VideoPlayer>();
    if (!image || !videoPlayer)
        engine::Log::Error("UIVideoPlayer on \"" + name() + "\" needs a RawImage and a VideoPlayer on its object");
}

void UIVideoPlayer::Start() {
    if (image) image->color = engine::Color{1, 1, 1, 1};
}

void UIVideoPlayer::Play() {
    Stop();
    currentCoroutine = StartRoutine(Playback(nullptr));
}

void UIVideoPlayer::Play(engine::VideoClip* clip, std::function<void()> onPlayStart) {
    // Ends the old routine before the clip changes; otherwise it could go on polling and fire its
    // start callback for the new clip.
    Stop();
    if (videoPlayer) videoPlayer->clip = clip;
    currentCoroutine = StartRoutine(Playback(std::move(onPlayStart)));
}

void UIVideoPlayer::Stop() {
    currentCoroutine.Stop();
    if (videoPlayer) videoPlayer->Stop();
    // The last frame of a clip that stopped is not shown as the next clip's.
    if (image) image->texture = nullptr;
}

engine::Routine UIVideoPlayer::Playback(std::function<void()> onPlayStart) {
    if (!videoPlayer || !image) co_return;
    // Until the first frame is decoded the card shows the clip's poster, not an empty image.
    image->texture = videoPlayer->clip ? videoPlayer->clip->poster() : nullptr;
    videoPlayer->Prepare();
    // A clip that never prepares (or failed) keeps this polling until Stop or the next
    // Play: no impression is reported for it.
    while (!videoPlayer->isPrepared()) co_await engine::WaitRealSeconds{waitTime};
    image->texture = videoPlayer->texture();
    videoPlayer->Play();
    if (onPlayStart) onPlayStart();
    while (videoPlayer->isPlaying()) co_await engine::NextFrame{};
}

}  // namespace zk
