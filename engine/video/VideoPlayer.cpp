#include "engine/video/VideoPlayer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Reset.h"
#include "engine/core/Shutdown.h"
#include "engine/core/Time.h"
#include "engine/scene/World.h"
#include "engine/video/VideoDecoder.h"

namespace engine {

namespace {
// Frames decoded ahead of the playhead: enough to ride out a slow frame, small enough that
// a 2048x2048 clip stays under 70 MB.
constexpr size_t Lookahead = 4;

// Lets HoldPreparation keep new workers waiting at the start of Run, before they open their file.
struct Gate {
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
};
Gate& PreparationGate() {
    static Gate g;
    return g;
}

struct QueuedFrame {
    VideoFrame frame;
    int loop = 0;  // how many times the clip had wrapped before this frame
};
}  // namespace

struct VideoPlayer::Worker {
    std::mutex mutex;
    std::condition_variable changed;
    enum class State { Opening, Ready, Failed } state = State::Opening;
    std::deque<QueuedFrame> queue;
    std::vector<std::vector<uint8_t>> spare;  // buffers handed back for reuse
    bool stop = false;
    bool ended = false;
    int width = 0, height = 0;
    std::string error;
    std::thread thread;

    void Run(std::string file, bool looping) {
        {
            Gate& g = PreparationGate();
            std::unique_lock<std::mutex> lock(g.mutex);
            while (g.held) {
                // Halt signals the worker's own condition, not this one, so the wait is cut into
                // 20 ms slices to notice stop while held.
                g.released.wait_for(lock, std::chrono::milliseconds(20));
                std::lock_guard<std::mutex> own(mutex);
                if (stop) return;
            }
        }
        VideoDecoder decoder;
        if (!decoder.Open(file)) return Finish(State::Failed, decoder.error());
        {
            std::lock_guard<std::mutex> lock(mutex);
            width = decoder.width();
            height = decoder.height();
        }
        int loop = 0;
        double offset = 0, last = 0;
        bool first = true;
        for (;;) {
            QueuedFrame q;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // Only the wait holds the lock; decoding below runs without it, so Poll is not
                // blocked while a frame is decoded.
                changed.wait(lock, [&] { return stop || queue.size() < Lookahead; });
                if (stop) return;
                if (!spare.empty()) {
                    q.frame.rgba = std::move(spare.back());
                    spare.pop_back();
                }
            }
            if (!decoder.Next(q.frame)) {
                if (!decoder.error().empty()) return Finish(State::Failed, decoder.error());
                // Without this a looping clip with no frames would rewind and hit the end forever.
                if (first) return Finish(State::Failed, "\"" + file + "\" holds no frames");
                if (!looping || !decoder.Rewind()) {
                    std::lock_guard<std::mutex> lock(mutex);
                    ended = true;
                    changed.notify_all();
                    return;
                }
                ++loop;
                // Times go on across loops: a last frame at 1.96 s lasting 0.04 s puts the next
                // round's first frame, time 0, at 2.0 s.
                offset = last + decoder.frameDuration();
                continue;
            }
            q.frame.time += offset;
            q.loop = loop;
            last = q.frame.time;
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(std::move(q));
            // Set in the same lock as the push, so whoever sees Ready also finds the first frame
            // and the size.
            if (first) state = State::Ready;
            first = false;
            changed.notify_all();
        }
    }

    void Finish(State s, std::string why) {
        std::lock_guard<std::mutex> lock(mutex);
        state = s;
        error = std::move(why);
        changed.notify_all();
    }

    void Halt() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
            changed.notify_all();
        }
        std::lock_guard<std::mutex> joining(joinMutex);
        if (thread.joinable()) thread.join();
    }

    std::mutex joinMutex;  // the player and the shutdown sequence may both halt it
    // Last: destroyed first, while what Halt uses is still there.
    Shutdown::Hook shutdown{ShutdownStage::Media, "video decoder", [this] { Halt(); }};
};

VideoPlayer::VideoPlayer() = default;

VideoPlayer::~VideoPlayer() {
    if (worker_) worker_->Halt();
}

void VideoPlayer::Awake() {
    if (playOnAwake) Play();
}

void VideoPlayer::NoClip() {
    error_ = "no clip to prepare";
    Log::Error("VideoPlayer on \"" + name() + "\": " + error_);
    errorReceived.Raise(error_);
}

void VideoPlayer::Prepare() {
    if (worker_ || launchFrame_ >= 0) return;
    error_.clear();
    if (!clip) return NoClip();
    // The worker starts with the next frame: the frame that shows a clip's panel may also be
    // the last one (a replay run ends there) or hide it again, and opening a clip loads the
    // decoder's libraries (about eighty, tens of milliseconds of CPU) and probes the file.
    launchFrame_ = Time::frameCount();
}

void VideoPlayer::Launch() {
    if (worker_ || launchFrame_ < 0) return;
    launchFrame_ = -1;
    if (Shutdown::Closed()) {
        error_ = "the process is shutting down";  // no decoder thread may start now
        return;
    }
    if (!clip) return NoClip();  // taken away since Prepare
    worker_ = std::make_shared<Worker>();
    worker_->thread = std::thread([w = worker_.get(), file = clip->file, loop = isLooping] {
        w->Run(file, loop);
    });
}

bool VideoPlayer::isPrepared() {
    Poll();
    return prepared_;
}

void VideoPlayer::Play() {
    if (finished_) Stop();  // a clip that ended plays again from its start
    wantPlay_ = true;
    Prepare();
    Poll();
}

void VideoPlayer::Stop() {
    if (worker_) worker_->Halt();
    worker_.reset();
    launchFrame_ = -1;
    prepared_ = playing_ = wantPlay_ = finished_ = false;
    playhead_ = shownTime_ = 0;
    shownLoop_ = 0;
}

bool VideoPlayer::WaitUntilPrepared(std::chrono::milliseconds limit) {
    Launch();
    if (worker_) {
        std::unique_lock<std::mutex> lock(worker_->mutex);
        worker_->changed.wait_for(lock, limit, [&] { return worker_->state != Worker::State::Opening; });
    }
    return isPrepared();
}

void VideoPlayer::Update() {
    if (!worker_ && launchFrame_ < 0) return;
    if (playing_) playhead_ += Time::unscaledDeltaTime();
    Poll();
}

// Takes what the worker produced since the last look: the first frame, a failure, the
// frames whose time has come, the end of the clip.
void VideoPlayer::Poll() {
    if (launchFrame_ >= 0 && Time::frameCount() != launchFrame_) Launch();
    if (!worker_) return;
    Worker& w = *worker_;
    bool justPrepared = false, failed = false, ended = false;
    int wraps = 0;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        if (w.state == Worker::State::Failed) {
            failed = true;
            error_ = w.error;
        } else if (w.state == Worker::State::Ready && !prepared_) {
            // The texture handed out stays the same object for the player's life (images
            // keep pointing at it across clips); a new clip only resizes it.
            if (!texture_) texture_ = std::make_unique<Texture>(w.width, w.height);
            if (texture_->width != w.width || texture_->height != w.height) {
                texture_->width = w.width;
                texture_->height = w.height;
                texture_->pixels.assign(static_cast<size_t>(w.width) * static_cast<size_t>(w.height) * 4, 0);
            }
            justPrepared = true;
        }
        if (!failed) {
            // Frames are shown as their time comes; before playback only the first one.
            const double due = playing_ ? playhead_ : -1;
            bool took = false;
            while (!w.queue.empty() && (w.queue.front().frame.time <= due || (justPrepared && !took))) {
                QueuedFrame q = std::move(w.queue.front());
                w.queue.pop_front();
                std::swap(texture_->pixels, q.frame.rgba);
                if (!q.frame.rgba.empty()) w.spare.push_back(std::move(q.frame.rgba));
                shownTime_ = q.frame.time;
                if (q.loop != shownLoop_) {
                    shownLoop_ = q.loop;
                    ++wraps;
                }
                took = true;
            }
            if (took) {
                texture_->MarkChanged();
                w.changed.notify_all();
            }
            ended = w.ended && w.queue.empty();
        }
    }
    if (failed) {
        Log::Error("VideoPlayer on \"" + name() + "\": " + error_);
        worker_->Halt();
        worker_.reset();
        prepared_ = playing_ = wantPlay_ = false;
        errorReceived.Raise(error_);
        return;
    }
    // Raised outside the lock: a handler may stop the player.
    for (int i = 0; i < wraps; ++i) loopPointReached.Raise();
    if (justPrepared) {
        prepared_ = true;
        prepareCompleted.Raise();
    }
    if (prepared_ && wantPlay_ && !playing_) {
        playing_ = true;
        wantPlay_ = false;
        playhead_ = shownTime_;
        started.Raise();
    }
    if (ended && playing_) {
        playing_ = false;
        finished_ = true;
        loopPointReached.Raise();
    }
}

void VideoPlayer::HoldPreparation(bool hold) {
    Gate& g = PreparationGate();
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        g.held = hold;
    }
    g.released.notify_all();
    // A hold also registers its own release, for ResetRegistry to run.
    if (hold) {
        ResetRegistry::Add("engine.VideoPlayer.preparationGate", [] { HoldPreparation(false); });
    }
}

void RegisterVideoTypes() {
    ComponentRegistry::Register<VideoPlayer>();
    Resources::RegisterAssetType<VideoClip>(LoadVideoClipAsset);
}

}  // namespace engine
