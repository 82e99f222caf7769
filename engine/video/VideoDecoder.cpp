#include "engine/video/VideoDecoder.h"

#include <filesystem>
#include <initializer_list>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "engine/core/SharedLibrary.h"

namespace engine {

namespace {

// FFmpeg's libraries are opened when the first clip is decoded, not at start-up: with what
// they pull in they are over eighty shared libraries, which every launch paid for in the
// dynamic loader (and in every symbol lookup of the GL driver loaded after them). The
// functions come from the libraries of the major versions compiled against.
#define ZK_FFMPEG_FUNCTIONS(X)                                                              \
    X(avutil, av_strerror) X(avutil, av_log_set_level) X(avutil, av_frame_alloc)            \
    X(avutil, av_frame_free) X(avutil, av_frame_unref) X(avutil, av_dict_set)               \
    X(avutil, av_dict_free)                                                                 \
    X(swscale, sws_getContext) X(swscale, sws_scale) X(swscale, sws_freeContext)            \
    X(avcodec, av_packet_alloc) X(avcodec, av_packet_free) X(avcodec, av_packet_unref)      \
    X(avcodec, avcodec_alloc_context3) X(avcodec, avcodec_free_context)                     \
    X(avcodec, avcodec_parameters_to_context) X(avcodec, avcodec_open2)                     \
    X(avcodec, avcodec_send_packet) X(avcodec, avcodec_receive_frame)                       \
    X(avcodec, avcodec_flush_buffers)                                                       \
    X(avformat, avformat_open_input) X(avformat, avformat_find_stream_info)                 \
    X(avformat, av_find_best_stream) X(avformat, av_guess_frame_rate)                       \
    X(avformat, av_read_frame) X(avformat, av_seek_frame) X(avformat, avformat_close_input)

// One pointer per function, typed with decltype from the FFmpeg headers, so calls through it are
// checked like direct ones. Pointers may be null while error is set, so test error before calling.
struct FFmpeg {
#define ZK_FFMPEG_POINTER(lib, name) decltype(&::name) name = nullptr;
    ZK_FFMPEG_FUNCTIONS(ZK_FFMPEG_POINTER)
#undef ZK_FFMPEG_POINTER
    std::string error;  // empty once every function is found
};

// Loaded once per process, on the first call (from a player's worker thread); the
// libraries then stay loaded.
const FFmpeg& Av() {
    // A function-local static is initialised once even if several workers arrive together; the
    // others wait for the lambda to finish.
    static const FFmpeg av = [] {
        FFmpeg f;
        // Dependencies first, so each library finds the ones below it already loaded.
        auto open = [](const char* name, int major) {
            // "avutil" with major 58 gives "libavutil.so.58".
            return SharedLibrary("lib" + std::string(name) + ".so." + std::to_string(major));
        };
        const SharedLibrary avutil = open("avutil", LIBAVUTIL_VERSION_MAJOR);
        const SharedLibrary swscale = open("swscale", LIBSWSCALE_VERSION_MAJOR);
        const SharedLibrary avcodec = open("avcodec", LIBAVCODEC_VERSION_MAJOR);
        const SharedLibrary avformat = open("avformat", LIBAVFORMAT_VERSION_MAJOR);
        for (const SharedLibrary* l : {&avutil, &swscale, &avcodec, &avformat}) {
            if (!l->IsOpen()) {
                f.error = "FFmpeg is not available: " + l->Reason();
                return f;
            }
        }
// Expands to one lookup per listed function; the first missing one returns from the lambda with
// its name in the error.
#define ZK_FFMPEG_RESOLVE(lib, name)                                                        \
    if (!lib.Find(#name, f.name)) {                                                         \
        f.error = "FFmpeg is not available: lib" #lib " has no " #name;                     \
        return f;                                                                           \
    }
        ZK_FFMPEG_FUNCTIONS(ZK_FFMPEG_RESOLVE)
#undef ZK_FFMPEG_RESOLVE
        // Our own log says what failed; FFmpeg's chatter on stderr would only repeat it.
        f.av_log_set_level(AV_LOG_QUIET);
        return f;
    }();
    return av;
}

// The demuxer of the clips we ship (MP4/QuickTime), by its FFmpeg names.
constexpr const char* ClipFormats = "mov,mp4,m4a,3gp,3g2,mj2";

// Needs the libraries loaded, so Open calls it only after av.error was found empty.
std::string AvError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    Av().av_strerror(code, buf, sizeof buf);
    return buf;
}

}  // namespace

// Owns the FFmpeg handles. Each stays null until Open creates it, so the destructor can clean up
// after an Open that failed half way.
struct VideoDecoder::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    double timeBase = 0;
    double frameDuration = 1.0 / 30;
    double startTime = 0;
    // True once the demuxer has run out and the codec was told to give up its last frames.
    bool draining = false;
    std::string error;

    ~Impl() {
        // Nothing was opened (the file was refused, or FFmpeg is missing): no reason to load
        // the libraries just to free nothing.
        if (!format && !codec && !scaler && !packet && !frame) return;
        const FFmpeg& av = Av();
        av.sws_freeContext(scaler);
        av.av_frame_free(&frame);
        av.av_packet_free(&packet);
        av.avcodec_free_context(&codec);
        av.avformat_close_input(&format);
    }

    bool Fail(const std::string& what) {
        error = what;
        return false;
    }

    void Convert(VideoFrame& out) {
        const int w = codec->width, h = codec->height;
        out.rgba.resize(static_cast<size_t>(w) * h * 4);
        // Write the last row first: textures keep row 0 at the bottom.
        uint8_t* dst[1] = {out.rgba.data() + static_cast<size_t>(h - 1) * w * 4};
        // A negative stride walks up the buffer. For 4x3 pixels a row is 16 bytes: the first row
        // lands at byte 32, the next at 16, the last at 0.
        int stride[1] = {-w * 4};
        Av().sws_scale(scaler, frame->data, frame->linesize, 0, h, dst, stride);
        int64_t pts = frame->best_effort_timestamp;
        // With a time base of 1/1000 and a start of 0.5 s, pts 3000 becomes 3.0 - 0.5 = 2.5 s. A
        // frame without a timestamp gets 0.
        out.time = pts == AV_NOPTS_VALUE ? 0 : pts * timeBase - startTime;
        if (out.time < 0) out.time = 0;
    }
};

VideoDecoder::VideoDecoder() : impl_(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is complete; unique_ptr cannot delete it from the header.
VideoDecoder::~VideoDecoder() = default;

int VideoDecoder::width() const { return impl_->codec ? impl_->codec->width : 0; }
int VideoDecoder::height() const { return impl_->codec ? impl_->codec->height : 0; }
double VideoDecoder::frameDuration() const { return impl_->frameDuration; }
const std::string& VideoDecoder::error() const { return impl_->error; }

bool VideoDecoder::Open(const std::string& file) {
    Impl& d = *impl_;
    // Only regular files: a FIFO or a device would block the worker or never end.
    std::error_code ec;
    auto status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(status)) return d.Fail("\"" + file + "\" does not exist");
    if (!std::filesystem::is_regular_file(status)) return d.Fail("\"" + file + "\" is not a regular file");
    if (std::filesystem::file_size(file, ec) > MaxFileBytes || ec)
        return d.Fail("\"" + file + "\" is larger than " + std::to_string(MaxFileBytes >> 20) + " MiB");
    const FFmpeg& av = Av();
    if (!av.error.empty()) return d.Fail(av.error);
    // A clip is a local file in a format we ship, nothing else: FFmpeg goes by the content,
    // and a playlist or concat script would make it read other files or the network.
    AVDictionary* limits = nullptr;
    av.av_dict_set(&limits, "protocol_whitelist", "file", 0);
    av.av_dict_set(&limits, "format_whitelist", ClipFormats, 0);
    int rc = av.avformat_open_input(&d.format, file.c_str(), nullptr, &limits);
    av.av_dict_free(&limits);
    if (rc < 0) return d.Fail("cannot open \"" + file + "\" as an MP4 clip: " + AvError(rc));
    rc = av.avformat_find_stream_info(d.format, nullptr);
    if (rc < 0) return d.Fail("\"" + file + "\" has no readable streams: " + AvError(rc));
    const AVCodec* decoder = nullptr;
    d.stream = av.av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (d.stream < 0 || !decoder) return d.Fail("\"" + file + "\" holds no video stream");
    AVStream* s = d.format->streams[d.stream];
    d.codec = av.avcodec_alloc_context3(decoder);
    if (!d.codec) return d.Fail("out of memory opening \"" + file + "\"");
    if (av.avcodec_parameters_to_context(d.codec, s->codecpar) < 0)
        return d.Fail("\"" + file + "\": unusable codec parameters");
    d.codec->thread_count = 1;  // the player's worker is the decoding thread
    rc = av.avcodec_open2(d.codec, decoder, nullptr);
    if (rc < 0) return d.Fail("\"" + file + "\": cannot start the decoder: " + AvError(rc));
    if (d.codec->width <= 0 || d.codec->height <= 0 || d.codec->width > MaxDimension ||
        d.codec->height > MaxDimension)
        return d.Fail("\"" + file + "\": unsupported frame size " + std::to_string(d.codec->width) +
                      "x" + std::to_string(d.codec->height));
    d.scaler = av.sws_getContext(d.codec->width, d.codec->height, d.codec->pix_fmt, d.codec->width,
                              d.codec->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr,
                              nullptr);
    if (!d.scaler) return d.Fail("\"" + file + "\": unsupported pixel format");
    d.timeBase = av_q2d(s->time_base);
    AVRational rate = av.av_guess_frame_rate(d.format, s, nullptr);
    if (rate.num > 0 && rate.den > 0) d.frameDuration = av_q2d(av_inv_q(rate));
    d.startTime = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time * d.timeBase;
    d.packet = av.av_packet_alloc();
    d.frame = av.av_frame_alloc();
    if (!d.packet || !d.frame) return d.Fail("out of memory opening \"" + file + "\"");
    return true;
}

// Asks the codec for a frame first and feeds it another packet only when it answers EAGAIN, since
// one packet need not yield exactly one frame.
bool VideoDecoder::Next(VideoFrame& out) {
    Impl& d = *impl_;
    if (!d.codec) return false;
    const FFmpeg& av = Av();
    for (;;) {
        int rc = av.avcodec_receive_frame(d.codec, d.frame);
        if (rc == 0) {
            const bool sameSize = d.frame->width == d.codec->width && d.frame->height == d.codec->height;
            if (!sameSize) return d.Fail("the frame size changed inside the stream");
            d.Convert(out);
            av.av_frame_unref(d.frame);
            return true;
        }
        if (rc == AVERROR_EOF) return false;
        if (rc != AVERROR(EAGAIN)) return d.Fail("decoding failed: " + AvError(rc));
        // No packets are left to feed, so asking for more would loop forever.
        if (d.draining) return false;
        rc = av.av_read_frame(d.format, d.packet);
        if (rc < 0) {
            // End of file (or a truncated one): flush what the decoder still holds.
            d.draining = true;
            // A null packet puts the codec in drain mode: it returns its held frames, then
            // AVERROR_EOF.
            av.avcodec_send_packet(d.codec, nullptr);
            continue;
        }
        if (d.packet->stream_index == d.stream) {
            rc = av.avcodec_send_packet(d.codec, d.packet);
            av.av_packet_unref(d.packet);
            // A packet reported as invalid data is skipped, and decoding goes on with the next
            // one.
            if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA)
                return d.Fail("decoding failed: " + AvError(rc));
        } else {
            // Packets of other streams, such as sound, are dropped, but their buffers must still
            // be released.
            av.av_packet_unref(d.packet);
        }
    }
}

bool VideoDecoder::Rewind() {
    Impl& d = *impl_;
    if (!d.codec) return false;
    const FFmpeg& av = Av();
    int rc = av.av_seek_frame(d.format, d.stream, 0, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) return d.Fail("cannot rewind: " + AvError(rc));
    // After draining, the codec would keep answering AVERROR_EOF; flushing makes it accept packets
    // again.
    av.avcodec_flush_buffers(d.codec);
    // Left true, Next would stop at the first EAGAIN.
    d.draining = false;
    return true;
}

}  // namespace engine
