#pragma once
// Plays a VideoClip into a texture. Decoding runs on a worker thread a few frames ahead of
// the playhead; the main thread takes each frame whose time has come in Update and shows it
// in texture(). The playhead runs on unscaled time, so a clip keeps playing while the game
// is paused. Events are raised on the main thread, from Update or from the call that
// noticed the change.
//
//   player->clip = Resources::Load<VideoClip>("CrossPromotion/Clips/Meadow");
//   player->Prepare();                 // opens the file on the worker
//   if (player->isPrepared()) { image->texture = player->texture(); player->Play(); }
#include <chrono>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Reflection.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/video/VideoClip.h"

namespace engine {

class VideoPlayer : public Component {
public:
    VideoClip* clip = nullptr;
    bool isLooping = true;
    bool playOnAwake = false;

    static void Reflect(TypeTable<VideoPlayer>& t) {
        t.Field("clip", &VideoPlayer::clip);
        t.Field("isLooping", &VideoPlayer::isLooping);
        t.Field("playOnAwake", &VideoPlayer::playOnAwake);
    }

    VideoPlayer();
    ~VideoPlayer() override;

    // Opens the clip on the worker thread, which starts with the next frame (or
    // WaitUntilPrepared). No clip: errorReceived at once.
    void Prepare();
    // The first frame is decoded and texture() holds it.
    bool isPrepared();
    // Prepares when needed, then plays from the current frame once prepared.
    void Play();
    // Stops playback and the worker; the next Play starts the clip from its beginning.
    void Stop();
    bool isPlaying() const { return playing_; }
    // The frame on show; null until prepared. Owned by the player and the same object for
    // its whole life, whatever clip it plays next: an image may keep pointing at it.
    Texture* texture() { return prepared_ ? texture_.get() : nullptr; }
    // Seconds into the clip of the frame on show.
    double time() const { return shownTime_; }
    // Why the clip failed, empty while nothing failed.
    const std::string& error() const { return error_; }

    Event<> prepareCompleted;
    Event<> started;
    Event<> loopPointReached;  // at each end of the clip, looping or not
    Event<const std::string&> errorReceived;

    // Blocks until the worker has prepared the clip or failed, or the limit passes; then
    // takes the result as Update would. For tools and tests, which have no frames to wait.
    bool WaitUntilPrepared(std::chrono::milliseconds limit);

    // Tests: while held, workers wait before opening their clip, so a clip stays unprepared
    // for as long as a test needs. Released by a process-state reset.
    static void HoldPreparation(bool hold);

    void Awake() override;
    void Update() override;
    void OnDisable() override { Stop(); }
    unsigned UsedCallbacks() const override { return kUpdate; }

    struct Worker;  // the decoding thread and what it shares with the main thread

private:
    void Poll();
    void Launch();
    void NoClip();

    std::shared_ptr<Worker> worker_;
    long long launchFrame_ = -1;  // the frame Prepare was called in, until the worker starts
    std::unique_ptr<Texture> texture_;
    bool prepared_ = false;
    bool wantPlay_ = false;
    bool playing_ = false;
    bool finished_ = false;
    double playhead_ = 0;
    double shownTime_ = 0;
    int shownLoop_ = 0;
    std::string error_;
};

void RegisterVideoTypes();

}  // namespace engine
