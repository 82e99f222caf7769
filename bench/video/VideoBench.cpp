// Decoding speed of the committed cross-promotion clips: a clip keeps up with real time when
// one frame decodes (and converts to RGBA) well inside its display time. The counter
// realtime_x is clip seconds decoded per second of one core.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/video/VideoDecoder.h"

namespace {

void BM_VideoDecode(benchmark::State& state, const std::string& clip) {
    const std::string file = std::string(ZK_BENCH_CONTENT_DIR) + "/Resources/CrossPromotion/Clips/" + clip + ".mp4";
    engine::VideoDecoder decoder;
    if (!decoder.Open(file)) {
        state.SkipWithError(decoder.error().c_str());
        return;
    }
    engine::VideoFrame frame;
    long frames = 0;
    for (auto _ : state) {
        if (!decoder.Next(frame)) {
            decoder.Rewind();
            decoder.Next(frame);
        }
        benchmark::DoNotOptimize(frame.rgba.data());
        ++frames;
    }
    state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(frames) * decoder.frameDuration(),
                                                      benchmark::Counter::kIsRate);
    state.counters["pixels"] = decoder.width() * decoder.height();
}

BENCHMARK_CAPTURE(BM_VideoDecode, Meadow, std::string("Meadow"));
BENCHMARK_CAPTURE(BM_VideoDecode, Orbit, std::string("Orbit"));
BENCHMARK_CAPTURE(BM_VideoDecode, Sunburst, std::string("Sunburst"));

}  // namespace

BENCHMARK_MAIN();
