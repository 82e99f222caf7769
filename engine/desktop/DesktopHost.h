#pragma once
// The desktop host: an SDL2 window (resizable, high-DPI aware) with an OpenGL 3.3 core
// context and vsync, running the world's frame loop on the real clock. The mouse is the
// primary pointer and SDL touches are touches (positions in drawable pixels, origin at the
// bottom-left); Escape is the back button; losing focus or minimising reports a pause and
// regaining it a resume; closing the window reports quit and ends the loop.
#include <functional>
#include <memory>
#include <string>

namespace engine {

class GLContext;
class Renderer;

class DesktopHost {
public:
    struct Options {
        int width = 540;
        int height = 960;
        std::string title;       // empty: the application's product name
        std::string screenshot;  // write a PNG after `frames` frames and exit
        int frames = -1;         // < 0: run until quit
        bool vsync = true;
        int samples = 4;         // multisampling; none with a software rasteriser or when unavailable
    };
    explicit DesktopHost(Options o);
    ~DesktopHost();

    // Opens the window and its GL context. False with a message for the user (what failed
    // and how to run without a window) in error.
    bool Open(std::string* error);
    // Runs the before-scene-load hooks, calls loadScene, then the loop. Returns the exit
    // code: 0, or 1 when the scene did not load or the screenshot could not be written.
    int Run(const std::function<bool()>& loadScene);
    // Milliseconds from the host's creation to the first presented frame (after Run).
    double startupMilliseconds() const { return startupMs_; }

private:
    void Pump(bool& quit);
    void UpdateScreenSize();
    Options options_;
    void* window_ = nullptr;
    std::unique_ptr<GLContext> context_;
    std::unique_ptr<Renderer> renderer_;
    unsigned long long startCounter_ = 0;
    double startupMs_ = 0;
    bool paused_ = false;
    float pixelScaleX_ = 1, pixelScaleY_ = 1;
};

// The message shown when no OpenGL 3.3 context can be had, with the reason.
std::string NoOpenGLMessage(const std::string& reason);
// Without a display SDL falls back to a video driver whose windows nobody sees; a game
// window there would run unseen for ever. The message for that case, or empty when the
// driver shows windows, was asked for by name ($SDL_VIDEODRIVER) or only a screenshot is
// wanted.
std::string UnseenWindowMessage(const std::string& driver, const char* requestedDriver, bool screenshotOnly);

}  // namespace engine
