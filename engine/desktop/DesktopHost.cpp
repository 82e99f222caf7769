/*
 * Drives the engine from an SDL window. Open creates the window, GL context and renderer and
 * installs the real clock. Run then loops: Pump turns queued SDL events into Input, Screen and
 * pause reports, the world advances by the time elapsed, and the back buffer is swapped. Run uses
 * the window and renderer unchecked, so Open must have succeeded first. The clock origin and the
 * finger tables are file-level state, shared by every host in the process.
 */
#include "engine/desktop/DesktopHost.h"

#include <epoxy/gl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/render/GLContext.h"
#include "engine/render/Renderer.h"
#include "engine/scene/World.h"
#include "engine/sdl/Sdl.h"

namespace engine {

namespace {
// Counter value that RealClock counts from. Open sets it to the host's construction time, so time
// zero lies before the window existed.
unsigned long long clockStart = 0;
double RealClock() {
    return static_cast<double>(Sdl().SDL_GetPerformanceCounter() - clockStart) / static_cast<double>(Sdl().SDL_GetPerformanceFrequency());
}

// Returns false for keys the engine has no code for and then leaves out unset, so callers must
// test the result before reading it.
bool MapKey(SDL_Keycode k, KeyCode& out) {
    switch (k) {
        case SDLK_ESCAPE: case SDLK_AC_BACK: out = KeyCode::Escape; return true;
        case SDLK_SPACE: out = KeyCode::Space; return true;
        case SDLK_RETURN: out = KeyCode::Return; return true;
        case SDLK_BACKSPACE: out = KeyCode::Backspace; return true;
        case SDLK_LEFT: out = KeyCode::Left; return true;
        case SDLK_RIGHT: out = KeyCode::Right; return true;
        case SDLK_UP: out = KeyCode::Up; return true;
        case SDLK_DOWN: out = KeyCode::Down; return true;
        case SDLK_F1: out = KeyCode::F1; return true;
        case SDLK_F2: out = KeyCode::F2; return true;
        case SDLK_F12: out = KeyCode::F12; return true;
        default: return false;
    }
}

// Small stable finger ids (0, 1, ...) for SDL's 64-bit ones, in order of touching.
struct Fingers {
    // Keeps the last state of every finger still down across pumps, so a resting finger stays in
    // the list when another one moves.
    std::map<SDL_FingerID, Touch> live;
    std::map<SDL_FingerID, int> ids;
    // A known finger keeps its id; a new one gets the lowest id not in use. With 0 and 2 taken, 0
    // is rejected, 1 is free, and 1 is returned.
    int Id(SDL_FingerID f) {
        auto it = ids.find(f);
        if (it != ids.end()) return it->second;
        int next = 0;
        for (bool taken = true; taken; ++next) {
            taken = false;
            for (auto& [k, v] : ids)
                if (v == next) taken = true;
            // Leaves before the loop's ++next runs; otherwise the id returned would be one past
            // the free one.
            if (!taken) break;
        }
        ids[f] = next;
        return next;
    }
};
Fingers& F() {
    static Fingers f;
    return f;
}

// True when the process has no D-Bus session bus to reach: no address in the environment
// and no per-user bus socket where the bus library would look for one.
bool NoSessionBus() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return false;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    // The order of the tests matters: a null or empty directory is caught before it is used to
    // build the path.
    return !runtime || *runtime == 0 || stat((std::string(runtime) + "/bus").c_str(), &st) != 0;
}

}  // namespace

std::string NoOpenGLMessage(const std::string& reason) {
    return Application::productName() + " needs OpenGL 3.3 (core profile), which this display cannot provide (" + reason +
           ").\nRun without a window: --headless (add --screenshot FILE --frames N to render offscreen with "
           "Mesa's software renderer), or start under xvfb-run, or set SDL_VIDEODRIVER=offscreen.";
}

// An empty result means Open may go on. requestedDriver may be null, as getenv returns it for an
// unset variable.
std::string UnseenWindowMessage(const std::string& driver, const char* requestedDriver, bool screenshotOnly) {
    if (driver != "offscreen" && driver != "dummy") return {};
    if ((requestedDriver && *requestedDriver) || screenshotOnly) return {};
    return "Cannot open a window: no display was found (SDL's \"" + driver +
           "\" video driver shows nothing).\nRun without a window with --headless, or start under xvfb-run.";
}

DesktopHost::DesktopHost(Options o) : options_(std::move(o)) {
    if (options_.title.empty()) options_.title = Application::productName();
    // Read here rather than in Open, so the startup time includes whatever runs between the two.
    // It stays 0 when SDL did not load, in which case Open fails anyway.
    if (Sdl().error.empty()) startCounter_ = Sdl().SDL_GetPerformanceCounter();
}

// The order matters: the render callback captures this and goes first, the context is made current
// for any GL clean-up the renderer does, and the window outlives the context that draws to it.
DesktopHost::~DesktopHost() {
    World::Current().SetRenderCallback({});
    if (context_) context_->MakeCurrent();
    renderer_.reset();
    context_.reset();
    if (window_) Sdl().SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    // Clears the clock only if it is still this one, leaving a clock installed by other code
    // alone.
    if (Time::Mutable().realClock == &RealClock) Time::Mutable().realClock = nullptr;
    // SDL's video stays up for the process, as for offscreen contexts (see GLContext).
}

// error may be null. After a late failure, such as the renderer's, the window and context stay in
// the members and the destructor releases them.
bool DesktopHost::Open(std::string* error) {
    if (!Sdl().error.empty()) {
        if (error) *error = "Cannot open a window: " + Sdl().error + ".\nRun without a window with --headless.";
        return false;
    }
    // SDL's video start asks the session bus for the screensaver and input methods. With no
    // bus at all, the bus library would try to start one with dbus-launch on every start; a
    // bus started that way serves neither, so SDL is told there is none while it starts.
    // SDL asks once, so the setting goes again at once: anything later finds the
    // environment as it was.
    const bool noBus = NoSessionBus();
    if (noBus) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    const int started = Sdl().SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // Removing the variable restores the earlier state exactly, because NoSessionBus is true only
    // if it was not set. It happens before the result is checked, so the failure path restores it
    // too.
    if (noBus) unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (started != 0) {
        if (error) *error = "Cannot open a window: " + std::string(Sdl().SDL_GetError()) +
                            ".\nRun without a window with --headless, or start under xvfb-run.";
        return false;
    }
    // Which driver SDL picked is known only once video has started, so the check for an unseen
    // window cannot come earlier.
    const char* driver = Sdl().SDL_GetCurrentVideoDriver();
    std::string unseen = UnseenWindowMessage(driver ? driver : "", std::getenv("SDL_VIDEODRIVER"),
                                             !options_.screenshot.empty());
    if (!unseen.empty()) {
        if (error) *error = unseen;
        return false;
    }
    // A touch screen also moves the mouse, as on phones the mouse follows the first finger.
    Sdl().SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // A window and context without multisampling first: a software rasteriser, which pays
    // for every sample and draws twice as fast without them, keeps it, so it starts its GL
    // driver once. A hardware renderer is reopened with the samples asked for (falling
    // back to the first window when that fails).
    auto open = [&](int samples, std::string* reason) -> bool {
        // SDL reads the GL attributes when it creates the window, so they must be set before that
        // call.
        GLContext::PrepareWindowAttributes(samples);
        SDL_Window* w = Sdl().SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                         options_.width, options_.height, flags);
        if (!w) {
            *reason = Sdl().SDL_GetError();
            return false;
        }
        auto context = GLContext::CreateForWindow(w, reason);
        if (!context) {
            Sdl().SDL_DestroyWindow(w);
            return false;
        }
        // The old pair is dropped only once the new window has a context. A failed attempt returns
        // earlier and leaves the members as they were.
        if (context_) {
            context_.reset();
            Sdl().SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
        }
        window_ = w;
        context_ = std::move(context);
        return true;
    };
    std::string reason;
    if (!open(0, &reason)) {
        if (error) *error = NoOpenGLMessage(reason);
        return false;
    }
    bool software = context_->renderer().find("llvmpipe") != std::string::npos ||
                    context_->renderer().find("softpipe") != std::string::npos;
    if (!software && options_.samples > 1) {
        std::string ignored;
        // Makes the first context current again, so the GL calls below reach it whatever the
        // failed attempt left current.
        if (!open(options_.samples, &ignored)) context_->MakeCurrent();
    }
    // If the requested interval is refused, falls back to swapping without waiting.
    if (Sdl().SDL_GL_SetSwapInterval(options_.vsync ? 1 : 0) != 0) Sdl().SDL_GL_SetSwapInterval(0);
    // Created only after the final context is chosen, since reopening destroys the first one.
    renderer_ = std::make_unique<Renderer>();
    if (!renderer_->ok()) {
        if (error) *error = NoOpenGLMessage(renderer_->error());
        return false;
    }
    UpdateScreenSize();
    // Set before the clock is installed, so no reader sees time counted from the wrong origin.
    clockStart = startCounter_;
    Time::Mutable().realClock = &RealClock;
    Log::Info("Desktop host: " + context_->version() + " on " + context_->renderer());
    return true;
}

// Derives the factors Pump uses to turn window units into drawable pixels. A 540x960 window with a
// 1080x1920 drawable gives 2 on both axes; a zero window size gives 1 instead of a division by
// zero.
void DesktopHost::UpdateScreenSize() {
    auto* w = static_cast<SDL_Window*>(window_);
    int ww = 0, wh = 0, dw = 0, dh = 0;
    Sdl().SDL_GetWindowSize(w, &ww, &wh);
    Sdl().SDL_GL_GetDrawableSize(w, &dw, &dh);
    pixelScaleX_ = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1;
    pixelScaleY_ = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1;
    Screen::SetSize(dw, dh);
    float ddpi = 0;
    int display = Sdl().SDL_GetWindowDisplayIndex(w);
    if (display >= 0 && Sdl().SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0)
        Screen::SetDpi(ddpi * pixelScaleX_);
    else
        Screen::SetDpi(0);
}

// Drains the whole event queue. It only ever sets quit to true, so the caller must start it at
// false.
void DesktopHost::Pump(bool& quit) {
    auto* w = static_cast<SDL_Window*>(window_);
    SDL_Event e;
    int ww = 0, wh = 0;
    Sdl().SDL_GetWindowSize(w, &ww, &wh);
    // Flips y, as SDL's origin is at the top. With height 960 and scale 2, y = 100 becomes (960 -
    // 100) * 2 = 1720. The height is captured by reference, so a resize applies to later events in
    // the same pump.
    auto toPixels = [&](float x, float y) { return Vec2{x * pixelScaleX_, (static_cast<float>(wh) - y) * pixelScaleY_}; };
    bool touchesChanged = false;
    while (Sdl().SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                quit = true;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_MINIMIZED:
                        // Minimising can bring a focus loss as well; the flag makes the pair count
                        // as one pause.
                        if (!paused_) {
                            paused_ = true;
                            World::Current().ReportPause(true);
                        }
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_RESTORED:
                        if (paused_) {
                            paused_ = false;
                            World::Current().ReportPause(false);
                        }
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        UpdateScreenSize();
                        Sdl().SDL_GetWindowSize(w, &ww, &wh);
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        quit = true;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_MOUSEMOTION:
                Input::SetMousePosition(toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
                // The position is set before the button, so a press is registered where it
                // happened. Other buttons (-1) still move the pointer.
                Input::SetMousePosition(toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                if (b >= 0) Input::SetMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                Touch t;
                t.fingerId = F().Id(e.tfinger.fingerId);
                // SDL gives finger positions as fractions of the window, so they are scaled to
                // window units first: 0.5 across 540 is 270.
                t.position = toPixels(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh));
                t.phase = e.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved;
                // One entry per finger: a later event in the same pump replaces the earlier one.
                F().live[e.tfinger.fingerId] = t;
                touchesChanged = true;
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                KeyCode k;
                // Auto-repeat is dropped, so a held key is reported down once. MapKey must succeed
                // before k is read.
                if (!e.key.repeat && MapKey(e.key.keysym.sym, k)) Input::SetKey(k, e.type == SDL_KEYDOWN);
                break;
            }
            default:
                break;
        }
    }
    if (touchesChanged) {
        std::vector<Touch> list;
        for (auto& [id, t] : F().live) list.push_back(t);
        // Passes the full set of fingers, including those without an event in this pump.
        Input::SetTouches(list);
        // Lifted fingers are reported once (the input update ends them), then forgotten.
        for (auto it = F().live.begin(); it != F().live.end();) {
            if (it->second.phase == TouchPhase::Ended) {
                // Frees the small id for the next finger. This must precede the erase below, which
                // invalidates the iterator.
                F().ids.erase(it->first);
                it = F().live.erase(it);
            } else {
                ++it;
            }
        }
    }
}

// Needs a successful Open. An empty loadScene is skipped; one that returns false ends the run
// before the render callback is installed.
int DesktopHost::Run(const std::function<bool()>& loadScene) {
    Application::RunBeforeSceneLoadHooks();
    if (loadScene && !loadScene()) {
        Log::Error("The first scene could not be loaded");
        return 1;
    }
    World::Current().SetRenderCallback([this] {
        renderer_->RenderFrame(Screen::width(), Screen::height(), 0);
    });
    // Taken after the scene has loaded, so loading time does not enter the first frame's delta.
    double last = RealClock();
    int frames = 0;
    bool quit = false;
    int status = 0;
    while (!quit) {
        Pump(quit);
        if (quit) break;
        double now = RealClock();
        World::Current().RunFrame(std::max(0.0, now - last));
        last = now;
        ++frames;
        // The screenshot needs at least one frame: with frames at -1 it is taken after frame 1,
        // with 10 after frame 10.
        bool shoot = !options_.screenshot.empty() && frames >= std::max(options_.frames, 1);
        if (shoot) {
            // Read the back buffer before it is presented.
            std::vector<uint8_t> px(static_cast<size_t>(Screen::width()) * static_cast<size_t>(Screen::height()) * 4);
            // Selects the window's own framebuffer, since rendering may have left another one
            // bound for reading.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            glReadBuffer(GL_BACK);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, Screen::width(), Screen::height(), GL_RGBA, GL_UNSIGNED_BYTE, px.data());
            // Forces every fourth byte, the alpha, to opaque, so blending leftovers do not make
            // the picture see-through.
            for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
            std::string err;
            if (!WritePng(options_.screenshot, Screen::width(), Screen::height(), px, &err)) {
                Log::Error("Screenshot " + options_.screenshot + ": " + err);
                // The loop still ends below through shoot; only the exit code records the failure.
                status = 1;
            }
        }
        Sdl().SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
        if (frames == 1) {
            // RealClock counts from the host's construction, so its value after the first swap is
            // the startup time.
            startupMs_ = RealClock() * 1000.0;
            Log::Info("First frame presented " + ToText(startupMs_) + " ms after start");
        }
        // Tested after the swap, so the last frame is still presented. Even a frame limit of 0
        // runs one frame.
        if (shoot || (options_.frames >= 0 && frames >= options_.frames) || Application::quitRequested()) break;
    }
    World::Current().ReportQuit();
    // The callback captures this, so it must not stay in the world after the loop.
    World::Current().SetRenderCallback({});
    return status;
}

}  // namespace engine
