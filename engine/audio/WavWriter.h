#pragma once
// Writes 16-bit PCM stereo WAV at Sound::SampleRate, frames as they come; the header's sizes
// are filled in by Close (and by the destructor). What was written before a crash is there,
// with a header that claims no data.
#include <cstdio>
#include <string>

namespace engine {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates or truncates the file; false with the reason when it cannot.
    bool Open(const std::string& path, std::string& error);
    // Interleaved stereo floats in -1..1 (clamped), converted to 16 bits.
    bool Write(const float* frames, size_t count);
    // Completes the header and closes; false with the reason when a write failed.
    bool Close(std::string& error);
    bool IsOpen() const { return file_ != nullptr; }
    size_t Frames() const { return frames_; }
    const std::string& Path() const { return path_; }

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    size_t frames_ = 0;
    bool failed_ = false;
};

}  // namespace engine
