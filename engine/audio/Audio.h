#pragma once
// The process's sound: a mixer fed on the game's step clock, so what is heard, and what
// --audio-out writes, follows the simulation step by step (a headless run mixes on its
// virtual clock; the device plays the same samples a few steps later). Sounds are content
// recipes (Sound.h) by resource path, synthesised once and kept.
//
//   engine::Audio::Instance().Start({.device = true, .wavPath = "run.wav"}, error);
//   engine::Audio::Instance().Play("Audio/Clear");
//   engine::Audio::Instance().Play("Audio/Music", {.bus = engine::AudioBus::Music, .loop = true});
//
// With neither a device nor a file, nothing is mixed: voices only move on with the steps.
// The device's thread is closed by the process's shutdown sequence (Shutdown.h) or Close().
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/Shutdown.h"

namespace engine {

class Audio {
public:
    struct Options {
        bool device = false;  // play through SDL's default audio device
        std::string wavPath;  // also write every mixed sample to this WAV file
        bool muted = false;   // silence (the file, if any, holds the silence)
    };
    // Steps of output kept queued for the device: enough to bridge frames that run no step.
    static constexpr int DeviceLeadSteps = 3;

    static Audio& Instance();
    // The instance if one exists; never creates one (for teardown paths).
    static Audio* Existing();
    Audio();
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Opens the outputs. A device that cannot be opened is logged and the game plays
    // silently; a file that cannot be written is an error (false, with the reason).
    bool Start(const Options& o, std::string& error);
    // Completes the file and closes the device; later steps mix nothing.
    void Close();

    // A sound by resource path (Audio/Clear is content/Resources/Audio/Clear.json); 0 when
    // it is missing or its recipe is bad (logged once per path).
    Mixer::VoiceId Play(const std::string& path, const Mixer::Play& how = {});
    std::shared_ptr<const Sound> Find(const std::string& path);
    Mixer& mixer() { return mixer_; }

    void SetMuted(bool muted);
    bool Muted() const { return muted_; }

    // Mixes seconds of output (the step clock calls this every physics step).
    void Step(double seconds);
    // Seconds of output mixed since Start.
    double PlayedSeconds() const { return static_cast<double>(framesPlayed_) / Sound::SampleRate; }
    bool DeviceOpen() const { return device_ != 0; }
    bool Writing() const { return wav_.IsOpen(); }

private:
    void CloseDevice();
    void EnsureStepClock();

    Mixer mixer_;
    std::map<std::string, std::shared_ptr<const Sound>> sounds_;
    WavWriter wav_;
    uint32_t device_ = 0;
    bool muted_ = false;
    double due_ = 0;  // frames owed to the outputs, fraction included
    uint64_t framesPlayed_ = 0;
    std::vector<float> buffer_;
    // Last member: stopped before the rest goes.
    Shutdown::Hook hook_{ShutdownStage::Media, "audio device", [this] { Close(); }};
};

}  // namespace engine
