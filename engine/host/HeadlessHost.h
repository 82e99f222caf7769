#pragma once
// The headless host: the same frame loop as the desktop window, on a virtual clock with a
// fixed frame delta and injected input. Tests, replays, the stage checker and benchmarks
// run on it. Same input and start state give the same result, bit for bit.
#include <functional>
#include <string>

#include "engine/core/Math.h"

namespace engine {

class HeadlessHost {
public:
    struct Options {
        int width = 540;
        int height = 960;
        float dpi = 160.0f;
        double frameDelta = 1.0 / 60.0;
        std::string dataDir;  // empty: keep the current persistent data path
    };
    HeadlessHost();
    explicit HeadlessHost(const Options& o);
    ~HeadlessHost();

    // Runs the before-scene-load hooks (once per process) and loads the scene.
    bool LoadScene(const std::string& resourcePath);
    void RunFrame();
    void RunFrames(int n);
    void RunSeconds(double seconds);
    // Runs frames until pred() is true or maxFrames pass; returns whether pred held.
    bool RunUntil(const std::function<bool()>& pred, int maxFrames);
    double clock() const { return clock_; }
    double frameDelta() const { return options_.frameDelta; }
    void SetFrameDelta(double d) { options_.frameDelta = d; }

    // Pointer injection, in pixels with the origin at the bottom-left.
    void PointerMove(Vec2 p);
    void PointerDown(Vec2 p);
    void PointerUp(Vec2 p);
    // Down on one frame, up on the next.
    void Click(Vec2 p);
    void Pause(bool paused);  // advances nothing; reports like a focus change
    void Quit();

private:
    Options options_;
    double clock_ = 0;
};

}  // namespace engine
