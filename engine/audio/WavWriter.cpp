/*
 * Streams float stereo into a 16-bit WAV file. Open writes a header with zero sizes, Write
 * converts and appends frames while counting them, and Close goes back to rewrite the header from
 * that count. A failed write is remembered in failed_, which stops further writes and makes Close
 * report the error.
 */
#include "engine/audio/WavWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/audio/Sound.h"

namespace engine {

namespace {

// The 44-byte header of a PCM WAV, little-endian.
std::array<uint8_t, 44> Header(uint32_t dataBytes) {
    const uint32_t channels = 2, bits = 16, rate = Sound::SampleRate;
    std::array<uint8_t, 44> h{};
    size_t at = 0;
    auto tag = [&](const char* t) {
        for (int k = 0; k < 4; ++k) h[at++] = static_cast<uint8_t>(t[k]);
    };
    auto put = [&](uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k) h[at++] = static_cast<uint8_t>(v >> (8 * k));
    };
    tag("RIFF");
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8.
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * bits / 8, 4);
    put(channels * bits / 8, 2);
    put(bits, 2);
    tag("data");
    put(dataBytes, 4);
    return h;
}

}  // namespace

WavWriter::~WavWriter() {
    std::string ignored;
    Close(ignored);
}

bool WavWriter::Open(const std::string& path, std::string& error) {
    std::string ignored;
    // Finishes a file still open from before, so its header is completed and its handle is not
    // lost.
    Close(ignored);
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    path_ = path;
    frames_ = 0;
    failed_ = false;
    auto h = Header(0);
    if (std::fwrite(h.data(), 1, h.size(), file_) != h.size()) failed_ = true;
    return true;
}

bool WavWriter::Write(const float* frames, size_t count) {
    if (!file_ || failed_) return false;
    // A WAV's sizes are 32-bit: past about 6 hours of sound, further frames are not kept.
    const size_t maxFrames = (0xFFFFFFFFu - 36) / 4;
    // The inner min keeps the unsigned subtraction from wrapping. Frames over the limit are
    // dropped, yet the call still succeeds.
    count = std::min(count, maxFrames - std::min(frames_, maxFrames));
    std::vector<uint8_t> bytes(count * 4);
    for (size_t i = 0; i < count * 2; ++i) {
        float v = std::isfinite(frames[i]) ? std::clamp(frames[i], -1.0f, 1.0f) : 0.0f;
        // Scaling by 32767 keeps both ends in range: 1 gives 32767 and -1 gives -32767.
        auto s = static_cast<int16_t>(std::lrint(v * 32767.0f));
        bytes[i * 2] = static_cast<uint8_t>(s & 0xff);
        bytes[i * 2 + 1] = static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xff);
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        failed_ = true;
        return false;
    }
    frames_ += count;
    return true;
}

bool WavWriter::Close(std::string& error) {
    if (!file_) return true;
    bool ok = !failed_;
    // The limit in Write keeps this product within 32 bits.
    auto h = Header(static_cast<uint32_t>(frames_ * 4));
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h.data(), 1, h.size(), file_) != h.size()) ok = false;
    // Closing flushes buffered data, so a full disk may show up only here.
    if (std::fclose(file_) != 0) ok = false;
    file_ = nullptr;
    if (!ok) error = path_ + ": the sound could not be written in full";
    return ok;
}

}  // namespace engine
