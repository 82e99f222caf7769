#pragma once
// The mixer: voices playing sounds on two buses. Each bus's voices together are limited to
// full scale and then scaled by the bus's gain, and the buses together pass a master
// limiter below full scale: no sound is louder than its bus allows and nothing clips,
// however many voices play.
// Output is interleaved stereo float at Sound::SampleRate. Thread-safe.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/Sound.h"

namespace engine {

enum class AudioBus { Music, Effects };

class Mixer {
public:
    static constexpr int Channels = 2;
    static constexpr size_t MaxVoices = 48;
    static constexpr float MasterCeiling = 0.89f;  // about -1 dBFS

    struct Play {
        AudioBus bus = AudioBus::Effects;
        float gain = 1;   // 0..1 of the bus
        float pitch = 1;  // playback rate
        float pan = 0;    // -1 left .. 1 right
        bool loop = false;
    };
    using VoiceId = uint32_t;  // 0 is no voice

    // Starts a voice; 0 when the sound is empty. With every voice busy, the oldest voice
    // that does not loop gives way.
    VoiceId Start(std::shared_ptr<const Sound> sound, const Play& how);
    void Stop(VoiceId id);
    void StopAll();
    void SetGain(VoiceId id, float gain);
    void SetPitch(VoiceId id, float pitch);
    bool Playing(VoiceId id) const;
    size_t VoiceCount() const;

    // A bus's gain is also its ceiling: its output never goes above it.
    void SetBusGain(AudioBus bus, float gain);
    float BusGain(AudioBus bus) const;
    void SetBusMuted(AudioBus bus, bool muted);
    bool BusMuted(AudioBus bus) const;

    // Fills frames of interleaved stereo and moves every voice on.
    void Mix(float* out, size_t frames);
    // Moves every voice on without producing output (nobody listens).
    void Skip(size_t frames);

private:
    struct Voice {
        VoiceId id = 0;
        std::shared_ptr<const Sound> sound;
        Play how;
        double position = 0;
    };
    struct Bus {
        float gain = 1;
        bool muted = false;
        float limiter = 1;  // the limiter's current gain
    };
    static float Limit(float& gain, float ceiling, float peak);
    Bus& BusOf(AudioBus b) { return buses_[b == AudioBus::Music ? 0 : 1]; }
    const Bus& BusOf(AudioBus b) const { return buses_[b == AudioBus::Music ? 0 : 1]; }
    Voice* Find(VoiceId id);

    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    Bus buses_[2];
    float master_ = 1;
    VoiceId next_ = 0;
    std::vector<float> scratch_;
};

}  // namespace engine
