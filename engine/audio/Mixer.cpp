/*
 * Keeps the list of playing voices and turns it into blocks of limited stereo. Start appends a
 * voice, the setters reach it by id, and Mix or Skip moves its read position on and drops it once
 * a sound that does not loop has run out. Within Mix, samples go from the voice into its bus's
 * half of scratch_, through that bus's limiter and gain, then through the master limiter. One
 * non-recursive mutex guards this state: public methods take it, and private helpers rely on the
 * caller holding it.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// The limiter lets go over about 60 ms; it takes hold within the sample that needs it.
const float Release = 1 - std::exp(-1.0f / (0.06f * Sound::SampleRate));
// The finite test comes first because clamp would let NaN through; NaN and both infinities become
// lo, so a NaN gain is silence and a NaN pan is hard left.
float Sanitised(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo; }
}  // namespace

Mixer::VoiceId Mixer::Start(std::shared_ptr<const Sound> sound, const Play& how) {
    // Empty sounds stay out of the list because wrapping a loop takes fmod by the length, which is
    // NaN for 0.
    if (!sound || sound->Frames() == 0) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    if (voices_.size() >= MaxVoices) {
        // Voices are appended and erased in order, so the first match is the oldest. If all of
        // them loop, the new sound is refused.
        auto oldest = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.how.loop; });
        if (oldest == voices_.end()) return 0;
        voices_.erase(oldest);
    }
    Voice v;
    // When the 32-bit counter wraps to 0 it steps on to 1, as 0 means no voice.
    v.id = ++next_ == 0 ? ++next_ : next_;
    v.sound = std::move(sound);
    v.how = how;
    v.how.gain = Sanitised(how.gain, 0, 1);
    v.how.pitch = Sanitised(how.pitch, 0.05f, 8);
    v.how.pan = Sanitised(how.pan, -1, 1);
    voices_.push_back(std::move(v));
    return next_;
}

// Call with mutex_ held; the pointer is good until voices_ next changes.
Mixer::Voice* Mixer::Find(VoiceId id) {
    for (Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

void Mixer::Stop(VoiceId id) {
    std::lock_guard<std::mutex> lock(mutex_);
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; }),
                  voices_.end());
}

void Mixer::StopAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    voices_.clear();
}

void Mixer::SetGain(VoiceId id, float gain) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Voice* v = Find(id)) v->how.gain = Sanitised(gain, 0, 1);
}

void Mixer::SetPitch(VoiceId id, float pitch) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Voice* v = Find(id)) v->how.pitch = Sanitised(pitch, 0.05f, 8);
}

bool Mixer::Playing(VoiceId id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; });
}

size_t Mixer::VoiceCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return voices_.size();
}

void Mixer::SetBusGain(AudioBus bus, float gain) {
    std::lock_guard<std::mutex> lock(mutex_);
    BusOf(bus).gain = Sanitised(gain, 0, 1);
}

float Mixer::BusGain(AudioBus bus) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return BusOf(bus).gain;
}

void Mixer::SetBusMuted(AudioBus bus, bool muted) {
    std::lock_guard<std::mutex> lock(mutex_);
    BusOf(bus).muted = muted;
}

bool Mixer::BusMuted(AudioBus bus) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return BusOf(bus).muted;
}

// Recovers a little towards 1, then cuts at once if the peak would still pass the ceiling. With
// ceiling 1 and gain 1, a peak of 2 gives 0.5 for that very sample; the next quiet sample starts
// the slow climb back.
float Mixer::Limit(float& gain, float ceiling, float peak) {
    gain += (1 - gain) * Release;
    if (peak * gain > ceiling) gain = ceiling / peak;
    return gain;
}

void Mixer::Skip(size_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Positions count the sound's own frames: 480 output frames at pitch 2 move a voice 960. Only
    // Frames() is needed here, so skipping never renders a sound.
    for (Voice& v : voices_) v.position += static_cast<double>(frames) * v.how.pitch;
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [](Voice& v) {
                                     double n = static_cast<double>(v.sound->Frames());
                                     if (!v.how.loop) return v.position >= n;
                                     v.position = std::fmod(v.position, n);
                                     return false;
                                 }),
                  voices_.end());
}

void Mixer::Mix(float* out, size_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Per bus, stereo, before the limiters.
    scratch_.assign(frames * Channels * 2, 0.0f);
    for (Voice& v : voices_) {
        const std::vector<float>& s = v.sound->Samples();
        const double n = static_cast<double>(s.size());
        float* dst = scratch_.data() + (v.how.bus == AudioBus::Music ? 0 : frames * Channels);
        // Equal-power pan.
        const float angle = (v.how.pan + 1) * 0.25f * 3.14159265f;
        // The factor of root 2 makes the centre neutral: pan 0 gives 1 on both sides, while pan -1
        // gives about 1.41 left and 0 right.
        const float left = v.how.gain * std::cos(angle) * 1.41421356f, right = v.how.gain * std::sin(angle) * 1.41421356f;
        for (size_t i = 0; i < frames; ++i) {
            if (v.position >= n) {
                if (!v.how.loop) break;
                // Keeps the overshoot so the loop stays in time: position 1003.5 in 1000 frames
                // resumes at 3.5.
                v.position = std::fmod(v.position, n);
            }
            size_t k = static_cast<size_t>(v.position);
            float frac = static_cast<float>(v.position - static_cast<double>(k));
            // Past the last sample, a loop blends into its first sample and a one-shot into
            // silence.
            float a = s[k], b = k + 1 < s.size() ? s[k + 1] : (v.how.loop ? s[0] : 0.0f);
            float x = a + (b - a) * frac;
            dst[i * 2] += x * left;
            dst[i * 2 + 1] += x * right;
            v.position += v.how.pitch;
        }
    }
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [](const Voice& v) {
                                     return !v.how.loop && v.position >= static_cast<double>(v.sound->Frames());
                                 }),
                  voices_.end());
    for (size_t i = 0; i < frames; ++i) {
        float mixed[2] = {0, 0};
        for (int b = 0; b < 2; ++b) {
            Bus& bus = buses_[b];
            const float* src = scratch_.data() + static_cast<size_t>(b) * frames * Channels + i * 2;
            // One peak for both channels gives them one gain, so limiting does not shift the pan.
            // The limiter also runs while the bus is muted, so its gain is current on unmuting.
            float peak = std::max(std::fabs(src[0]), std::fabs(src[1]));
            // The voices together reach at most full scale; the bus's gain scales that.
            float g = Limit(bus.limiter, 1.0f, peak) * (bus.muted ? 0.0f : bus.gain);
            mixed[0] += src[0] * g;
            mixed[1] += src[1] * g;
        }
        // Two buses at full scale can add up to 2, which the master brings down with a gain of
        // 0.445.
        float peak = std::max(std::fabs(mixed[0]), std::fabs(mixed[1]));
        float g = Limit(master_, MasterCeiling, peak);
        out[i * 2] = mixed[0] * g;
        out[i * 2 + 1] = mixed[1] * g;
    }
}

}  // namespace engine
