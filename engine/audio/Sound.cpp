/*
 * Checks a content recipe and later synthesises it into mono samples. FromRecipe reads the fields
 * into a Recipe of layers and fixes the frame count; the first call to Samples renders each layer
 * into one shared buffer, fades the end, scales the peak and keeps the result. Render works sample
 * by sample: pitch drives a running phase, the oscillator's value passes a one-pole filter, and
 * the envelope and gain scale what is added. The range checks made while reading keep the later
 * divisions valid, so new fields need limits too.
 */
#include "engine/audio/Sound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>


namespace engine {

namespace {

constexpr double TwoPi = 6.283185307179586;

enum class Wave { Sine, Triangle, Square, Saw, Noise };

// Negative defaults mean not given: freqEnd -1 is no sweep and length -1 runs to the end of the
// sound. The readers' ranges exclude negative values, so a recipe cannot produce these by
// accident. A lowpass of 0 is no filter.
struct Layer {
    Wave wave = Wave::Sine;
    double freq = 440, freqEnd = -1;
    std::vector<int> notes;
    double step = 0.125;
    double start = 0, length = -1, attack = 0.002, decay = 0, gain = 1;
    double vibrato = 0, vibratoDepth = 0, lowpass = 0;
};

// A missing key succeeds and leaves out at its default; out is written only after the value passes
// the checks.
bool Number(const Json& j, const char* key, double& out, double lo, double hi, std::string& error) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_number()) {
        error = std::string("\"") + key + "\" is not a number";
        return false;
    }
    double v = it->get<double>();
    if (!std::isfinite(v) || v < lo || v > hi) {
        error = std::string("\"") + key + "\" is out of range";
        return false;
    }
    out = v;
    return true;
}

bool ReadLayer(const Json& j, Layer& l, std::string& error) {
    if (!j.is_object()) {
        error = "a layer is not an object";
        return false;
    }
    if (auto it = j.find("wave"); it != j.end()) {
        // A value that is not a string becomes empty text and so falls into the error branch
        // below.
        std::string w = it->is_string() ? it->get<std::string>() : "";
        if (w == "sine") l.wave = Wave::Sine;
        else if (w == "triangle") l.wave = Wave::Triangle;
        else if (w == "square") l.wave = Wave::Square;
        else if (w == "saw") l.wave = Wave::Saw;
        else if (w == "noise") l.wave = Wave::Noise;
        else {
            error = "\"wave\" must be sine, triangle, square, saw or noise";
            return false;
        }
    }
    constexpr double Nyquist = Sound::SampleRate / 2.0;
    // The lower limits matter to Render: it divides by step and by freq, so neither may reach 0.
    if (!Number(j, "freq", l.freq, 1, Nyquist, error) || !Number(j, "freqEnd", l.freqEnd, 1, Nyquist, error) ||
        !Number(j, "step", l.step, 0.001, Sound::MaxSeconds, error) ||
        !Number(j, "start", l.start, 0, Sound::MaxSeconds, error) ||
        !Number(j, "length", l.length, 0, Sound::MaxSeconds, error) ||
        !Number(j, "attack", l.attack, 0, Sound::MaxSeconds, error) ||
        !Number(j, "decay", l.decay, 0, Sound::MaxSeconds, error) || !Number(j, "gain", l.gain, 0, 16, error) ||
        !Number(j, "vibrato", l.vibrato, 0, 100, error) || !Number(j, "vibratoDepth", l.vibratoDepth, 0, 24, error) ||
        !Number(j, "lowpass", l.lowpass, 1, Nyquist, error))
        return false;
    if (auto it = j.find("notes"); it != j.end()) {
        if (!it->is_array() || it->size() > 4096) {
            error = "\"notes\" must be a list of MIDI note numbers";
            return false;
        }
        for (const Json& n : *it) {
            if (!n.is_number_integer() || n.get<long long>() < 0 || n.get<long long>() > 127) {
                error = "\"notes\" must be a list of MIDI note numbers";
                return false;
            }
            l.notes.push_back(n.get<int>());
        }
    }
    return true;
}

// Phase counts cycles, not radians, and only its fraction is used: at 0.25 the sine is 1, the
// triangle 0 and the saw -0.5. Noise ignores phase and advances the caller's seed instead, its top
// 24 bits mapped to -1 up to just below 1.
double Oscillator(Wave w, double phase, uint32_t& seed) {
    double p = phase - std::floor(phase);
    switch (w) {
        case Wave::Sine: return std::sin(TwoPi * p);
        case Wave::Triangle: return 1 - 4 * std::fabs(p - 0.5);
        case Wave::Square: return p < 0.5 ? 1 : -1;
        case Wave::Saw: return 2 * p - 1;
        case Wave::Noise:
            seed = seed * 1664525u + 1013904223u;
            return static_cast<double>(seed >> 8) / static_cast<double>(1u << 23) - 1;
    }
    return 0;
}

// Attack up linearly, then an exponential fall that reaches about -60 dB after decay.
double Envelope(double t, double attack, double decay) {
    if (t < 0) return 0;
    // An attack of 0 never gets here, since t is at least 0, so there is no division by zero.
    if (t < attack) return t / attack;
    if (decay <= 0) return 1;
    return std::exp(-6.9 * (t - attack) / decay);
}

// Equal temperament around note 69 at 440 Hz; twelve notes up doubles it, so 81 is 880 Hz.
double NoteHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Adds to out rather than replacing it, so layers overlap. The seed is a copy: noise drawn here
// does not affect the next layer.
void Render(const Layer& l, std::vector<double>& out, uint32_t seed) {
    const double rate = Sound::SampleRate;
    size_t first = static_cast<size_t>(l.start * rate);
    size_t end = l.length >= 0 ? first + static_cast<size_t>(l.length * rate) : out.size();
    end = std::min(end, out.size());
    // A layer that starts past the sound's end or has length 0 adds nothing; returning here also
    // keeps span above zero.
    if (first >= end) return;
    const double span = static_cast<double>(end - first) / rate;
    // A factor of 1 makes the filter copy its input; a lowpass of 1800 Hz gives about 0.21, a
    // fifth of the way to the new value per sample.
    const double smooth = l.lowpass > 0 ? 1 - std::exp(-TwoPi * l.lowpass / rate) : 1;
    double phase = 0, filtered = 0;
    for (size_t i = first; i < end; ++i) {
        double t = static_cast<double>(i - first) / rate;
        double hz = l.freq, env;
        if (!l.notes.empty()) {
            // With step 0.12, t = 0.25 falls in note 2, whose envelope is then at 0.01 s. After
            // the last note the layer ends, even if its length allows more.
            size_t k = static_cast<size_t>(t / l.step);
            if (k >= l.notes.size()) break;
            if (l.notes[k] == 0) {
                // The note after a rest starts its wave from the beginning; notes that follow each
                // other directly carry the phase on.
                phase = 0;
                continue;
            }
            hz = NoteHz(l.notes[k]);
            env = Envelope(t - static_cast<double>(k) * l.step, l.attack, l.decay);
        } else {
            // Sweeps by equal ratios, so pitch moves evenly: from 880 to 440 Hz the halfway point
            // is about 622 Hz, not 660.
            if (l.freqEnd > 0) hz = l.freq * std::pow(l.freqEnd / l.freq, t / span);
            env = Envelope(t, l.attack, l.decay);
        }
        if (l.vibrato > 0) hz *= std::pow(2.0, l.vibratoDepth / 12.0 * std::sin(TwoPi * l.vibrato * t));
        double v = Oscillator(l.wave, phase, seed);
        // Summing the phase step by step, rather than multiplying hz by t, keeps the wave
        // continuous while the frequency changes.
        phase += hz / rate;
        filtered += smooth * (v - filtered);
        out[i] += l.gain * env * filtered;
    }
}

}  // namespace

struct Sound::Recipe {
    double gain = 1;
    bool loop = false;
    std::vector<Layer> layers;
};

// Defined here, where Recipe is complete, as the unique_ptr to it needs that for deletion.
Sound::Sound() = default;
Sound::~Sound() = default;

// The result is never null. Frames and recipe are set only after all checks, so each error return
// hands back an empty sound. A recipe without "seconds" passes with 0 frames.
std::unique_ptr<Sound> Sound::FromRecipe(const Json& recipe, std::string& error) {
    auto sound = std::make_unique<Sound>();
    if (!recipe.is_object()) {
        error = "the recipe is not an object";
        return sound;
    }
    auto r = std::make_unique<Recipe>();
    double seconds = 0;
    if (!Number(recipe, "seconds", seconds, 0, MaxSeconds, error) || !Number(recipe, "gain", r->gain, 0, 1, error))
        return sound;
    auto layers = recipe.find("layers");
    if (layers == recipe.end() || !layers->is_array() || layers->size() > 256) {
        error = "\"layers\" must be a list of at most 256 layers";
        return sound;
    }
    for (const Json& j : *layers) {
        Layer l;
        if (!ReadLayer(j, l, error)) return sound;
        r->layers.push_back(std::move(l));
    }
    auto loopField = recipe.find("loop");
    if (loopField != recipe.end() && !loopField->is_boolean()) {
        error = "\"loop\" is not true or false";
        return sound;
    }
    r->loop = loopField != recipe.end() && loopField->get<bool>();
    sound->frames_ = static_cast<size_t>(seconds * SampleRate);
    sound->recipe_ = std::move(r);
    return sound;
}

// Pairs with the release stores in Samples: a true here means the samples are finished.
bool Sound::Rendered() const { return rendered_.load(std::memory_order_acquire); }

const std::vector<float>& Sound::Samples() const {
    // Threads arriving during the render wait for it. The samples do not change afterwards, so the
    // returned reference holds as long as the sound.
    std::call_once(render_, [this] {
        if (!recipe_) {
            rendered_.store(true, std::memory_order_release);
            return;
        }
        const Recipe& r = *recipe_;
        std::vector<double> mix(frames_, 0.0);
        uint32_t seed = 0x2545F491u;
        for (const Layer& l : r.layers) {
            Render(l, mix, seed);
            // Advances for each layer whatever its wave, so two noise layers differ, and a layer's
            // noise depends on its place in the list.
            seed = seed * 747796405u + 2891336453u;
        }
        // A short fade at the end, so a sound cut by its length does not click; a loop joins
        // its own start instead.
        const size_t fade = r.loop ? 0 : std::min<size_t>(mix.size(), SampleRate / 200);
        // Counts back from the end: the last sample is multiplied by 0, the one 120 before it by
        // 0.5 when the fade is the full 240 samples.
        for (size_t i = 0; i < fade; ++i)
            mix[mix.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(fade);
        double peak = 0;
        for (double v : mix) peak = std::max(peak, std::fabs(v));
        // Layer gains therefore only set the balance between layers: a peak of 2.5 with gain 0.5
        // scales by 0.2. Silence scales by 0 rather than dividing by zero.
        const double scale = peak > 0 ? r.gain / peak : 0;
        samples_.resize(mix.size());
        for (size_t i = 0; i < mix.size(); ++i) samples_[i] = static_cast<float>(mix[i] * scale);
        rendered_.store(true, std::memory_order_release);
    });
    return samples_;
}

}  // namespace engine
