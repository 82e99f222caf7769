#pragma once
// A sound: mono samples at the mixer's rate, synthesised from a recipe in content, so the
// repository ships no recorded audio. The recipe is checked when the asset loads; the samples
// are rendered when first asked for, so a run that mixes nothing (headless, no --audio-out)
// never pays for them.
//
//   {"type": "Sound", "seconds": 0.4, "gain": 0.8, "layers": [
//      {"wave": "sine", "freq": 880, "freqEnd": 440, "attack": 0.005, "decay": 0.3},
//      {"wave": "noise", "start": 0.05, "decay": 0.1, "lowpass": 1800, "gain": 0.3},
//      {"wave": "triangle", "notes": [72, 76, 79], "step": 0.12, "decay": 0.1}]}
//
// A layer is one oscillator with an envelope: "wave" sine|triangle|square|saw|noise,
// "freq" (Hz, swept to "freqEnd" over the layer), or "notes" (MIDI numbers, each "step"
// seconds apart, the envelope restarting at each; 0 rests), "start" and "length" (seconds;
// the length defaults to the rest of the sound), "attack" and "decay" (seconds; decay is
// exponential to about -60 dB, 0 holds), "gain", "vibrato" (Hz) with "vibratoDepth"
// (semitones), "lowpass" (Hz, one pole). Noise is seeded per layer: the same recipe gives
// the same samples. The whole is scaled so its peak is "gain"; it ends in a 5 ms fade unless
// "loop" is true (a sound made to repeat, whose end meets its start).
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Json.h"

namespace engine {

class Sound : public Asset {
public:
    static constexpr int SampleRate = 48000;
    static constexpr double MaxSeconds = 60;

    Sound();
    ~Sound() override;

    // Mono, peak normalised to "gain"; rendered on the first call (safe from any thread).
    const std::vector<float>& Samples() const;
    // The length, known without rendering.
    size_t Frames() const { return frames_; }
    double Seconds() const { return static_cast<double>(frames_) / SampleRate; }
    bool Rendered() const;

    // Reads and checks a recipe; an error (the recipe's field and why) leaves the sound empty.
    static std::unique_ptr<Sound> FromRecipe(const Json& recipe, std::string& error);

private:
    struct Recipe;
    std::unique_ptr<const Recipe> recipe_;
    size_t frames_ = 0;
    mutable std::once_flag render_;
    mutable std::atomic<bool> rendered_{false};
    mutable std::vector<float> samples_;
};

}  // namespace engine
