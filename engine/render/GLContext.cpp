#include "engine/render/GLContext.h"

#include <epoxy/gl.h>

#include <cstdlib>

#include "engine/sdl/Sdl.h"

namespace engine {

GLContext::~GLContext() {
    if (context_) Sdl().SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (ownsWindow_ && window_) Sdl().SDL_DestroyWindow(window_);
    // The video subsystem stays up for the process: reloading the GL driver for every
    // offscreen context is slow, and a driver unloaded early hides what it allocated.
}

void GLContext::PrepareWindowAttributes(int samples) {
    Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    Sdl().SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Sdl().SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Sdl().SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Sdl().SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
    Sdl().SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);
}

bool GLContext::Finish(std::string* error) {
    SDL_GLContext c = Sdl().SDL_GL_CreateContext(window_);
    if (!c) {
        if (error) *error = std::string("no OpenGL 3.3 core context: ") + Sdl().SDL_GetError();
        return false;
    }
    context_ = c;
    Sdl().SDL_GL_MakeCurrent(window_, c);
    if (epoxy_gl_version() < 33) {
        if (error) *error = "the OpenGL driver offers version " + std::to_string(epoxy_gl_version() / 10) + "." +
                            std::to_string(epoxy_gl_version() % 10) + ", 3.3 is needed";
        return false;
    }
    version_ = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    renderer_ = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return true;
}

std::unique_ptr<GLContext> GLContext::CreateForWindow(SDL_Window* window, std::string* error) {
    // One extra reference keeps the GL driver loaded once the last window goes.
    static bool pinned = Sdl().SDL_GL_LoadLibrary(nullptr) == 0;
    (void)pinned;
    std::unique_ptr<GLContext> g(new GLContext());
    g->window_ = window;
    if (!g->Finish(error)) return nullptr;
    return g;
}

std::unique_ptr<GLContext> GLContext::CreateOffscreen(std::string* error) {
    if (!Sdl().error.empty()) {
        if (error) *error = "no offscreen context: " + Sdl().error;
        return nullptr;
    }
    std::unique_ptr<GLContext> g(new GLContext());
    if (!Sdl().SDL_WasInit(SDL_INIT_VIDEO)) {
        // Without a chosen driver, prefer the offscreen one: it needs no display at all.
        if (!std::getenv("SDL_VIDEODRIVER")) Sdl().SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (Sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            Sdl().SDL_SetHint(SDL_HINT_VIDEODRIVER, "");
            if (Sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                if (error) *error = std::string("no video driver for an offscreen context: ") + Sdl().SDL_GetError();
                return nullptr;
            }
        }
    }
    // One extra reference keeps the GL driver loaded once the last window goes.
    static bool pinned = Sdl().SDL_GL_LoadLibrary(nullptr) == 0;
    (void)pinned;
    PrepareWindowAttributes(0);
    g->window_ = Sdl().SDL_CreateWindow("offscreen", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!g->window_) {
        if (error) *error = std::string("no window for an offscreen context: ") + Sdl().SDL_GetError();
        return nullptr;
    }
    g->ownsWindow_ = true;
    if (!g->Finish(error)) return nullptr;
    return g;
}

void GLContext::MakeCurrent() { Sdl().SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)); }

}  // namespace engine
