#pragma once
// Plays a video clip into the raw image on the same object, through the engine's video
// player beside it. Play(clip, onPlayStart) calls back once the first frame is on screen;
// until then the image shows the clip's poster (nothing when it has none).
#include <functional>

#include "engine/scene/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/video/VideoPlayer.h"

namespace zk {

class UIVideoPlayer : public engine::Component {
public:
    // How often an unprepared clip is looked at again, in real seconds (ads play on while
    // the game is paused).
    float waitTime = 0.1f;

    static void Reflect(engine::TypeTable<UIVideoPlayer>& t) { t.Field("waitTime", &UIVideoPlayer::waitTime); }

    // Plays the clip already set, without a start callback.
    void Play();
    void Play(engine::VideoClip* clip, std::function<void()> onPlayStart);
    void Stop();
    bool isPlaying() const { return currentCoroutine.IsRunning(); }

    void Awake() override;
    void Start() override;
    unsigned UsedCallbacks() const override { return 0; }

    engine::RawImage* image = nullptr;
    engine::VideoPlayer* videoPlayer = nullptr;

private:
    engine::Routine Playback(std::function<void()> onPlayStart);
    engine::RoutineHandle currentCoroutine;
};

}  // namespace zk
