#include "engine/audio/Audio.h"


#include <algorithm>
#include <cmath>

#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessInstance.h"
#include "engine/core/Time.h"
#include "engine/scene/World.h"
#include "engine/sdl/Sdl.h"

namespace engine {

namespace {

// The step clock: the last system of every physics step hands the step's time to the mixer.
class AudioStepClock : public System {
public:
    int StepOrder() const override { return 1000; }
    void PhysicsStep() override {
        if (Audio* a = ProcessInstance<Audio>::Find()) a->Step(Time::fixedDeltaTime());
    }
};

}  // namespace

Audio& Audio::Instance() { return ProcessInstance<Audio>::Get(); }
Audio* Audio::Existing() { return ProcessInstance<Audio>::Find(); }

Audio::Audio() = default;

Audio::~Audio() { Close(); }

void Audio::EnsureStepClock() { World::Current().GetSystem<AudioStepClock>(); }

bool Audio::Start(const Options& o, std::string& error) {
    Close();
    SetMuted(o.muted);
    due_ = 0;
    framesPlayed_ = 0;
    if (!o.wavPath.empty() && !wav_.Open(o.wavPath, error)) return false;
    if (o.device && !o.muted) {
        if (!Sdl().error.empty()) {
            Log::Warning("Audio: no sound device (" + Sdl().error + "); the game plays silently");
        } else if (Sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Warning(std::string("Audio: no sound device (") + Sdl().SDL_GetError() + "); the game plays silently");
        } else {
            SDL_AudioSpec want{}, have{};
            want.freq = Sound::SampleRate;
            want.format = AUDIO_F32SYS;
            want.channels = Mixer::Channels;
            want.samples = 1024;
            device_ = Sdl().SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (device_ == 0) {
                Log::Warning(std::string("Audio: the sound device cannot be opened (") + Sdl().SDL_GetError() +
                             "); the game plays silently");
                Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
            } else {
                Sdl().SDL_PauseAudioDevice(device_, 0);
            }
        }
    }
    EnsureStepClock();
    return true;
}

void Audio::CloseDevice() {
    if (device_ == 0) return;
    Sdl().SDL_CloseAudioDevice(device_);  // joins SDL's audio thread
    device_ = 0;
    Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Audio::Close() {
    CloseDevice();
    std::string error;
    if (wav_.IsOpen() && !wav_.Close(error)) Log::Error("Audio: " + error);
}

std::shared_ptr<const Sound> Audio::Find(const std::string& path) {
    auto it = sounds_.find(path);
    if (it != sounds_.end()) return it->second;
    std::shared_ptr<const Sound> sound;
    if (auto j = Resources::LoadJson(path)) {
        std::string error;
        auto made = Sound::FromRecipe(*j, error);
        if (!error.empty())
            Log::Error("Audio: " + Resources::FileFor(path).string() + ": " + error);
        else
            sound = std::move(made);
    } else {
        Log::Warning("Audio: no sound " + path);
    }
    sounds_[path] = sound;  // a missing or bad sound is reported once
    return sound;
}

Mixer::VoiceId Audio::Play(const std::string& path, const Mixer::Play& how) {
    EnsureStepClock();
    return mixer_.Start(Find(path), how);
}

void Audio::SetMuted(bool muted) {
    muted_ = muted;
    mixer_.SetBusMuted(AudioBus::Music, muted);
    mixer_.SetBusMuted(AudioBus::Effects, muted);
}

void Audio::Step(double seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    // The step is a float (0.02 reads as 0.0199999996): a length within a thousandth of a
    // frame of a whole number of frames is that number, so every step gives exactly 960.
    double f = seconds * Sound::SampleRate;
    if (std::fabs(f - std::round(f)) < 1e-3) f = std::round(f);
    due_ += f;
    auto frames = static_cast<size_t>(std::floor(due_));
    due_ -= static_cast<double>(frames);
    if (frames == 0) return;
    framesPlayed_ += frames;
    if (device_ == 0 && !wav_.IsOpen()) {
        mixer_.Skip(frames);
        return;
    }
    buffer_.resize(frames * Mixer::Channels);
    mixer_.Mix(buffer_.data(), frames);
    if (wav_.IsOpen()) wav_.Write(buffer_.data(), frames);
    if (device_ != 0) {
        const Uint32 bytes = static_cast<Uint32>(buffer_.size() * sizeof(float));
        const Uint32 lead = bytes * DeviceLeadSteps;
        Uint32 queued = Sdl().SDL_GetQueuedAudioSize(device_);
        // Ahead of the device by more than the lead (steps ran faster than real time): drop
        // this step's sound rather than let the delay grow. Run dry: put back the lead.
        if (queued > lead * 2) return;
        if (queued == 0) {
            std::vector<float> silence(buffer_.size() * (DeviceLeadSteps - 1), 0.0f);
            Sdl().SDL_QueueAudio(device_, silence.data(), static_cast<Uint32>(silence.size() * sizeof(float)));
        }
        Sdl().SDL_QueueAudio(device_, buffer_.data(), bytes);
    }
}

}  // namespace engine
