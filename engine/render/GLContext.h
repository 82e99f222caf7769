#pragma once
// OpenGL 3.3 core contexts through SDL: one for a window, or an offscreen one (a hidden
// window on SDL's offscreen video driver when there is no display) for screenshots, tests
// and benchmarks. Creation fails with a readable reason instead of aborting.
#include <memory>
#include <string>

struct SDL_Window;

namespace engine {

class GLContext {
public:
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    // Sets the GL attributes a window must be created with (3.3 core, depth, stencil, MSAA).
    static void PrepareWindowAttributes(int samples);
    static std::unique_ptr<GLContext> CreateForWindow(SDL_Window* window, std::string* error);
    static std::unique_ptr<GLContext> CreateOffscreen(std::string* error);

    void MakeCurrent();
    const std::string& version() const { return version_; }
    const std::string& renderer() const { return renderer_; }
    SDL_Window* window() const { return window_; }

private:
    GLContext() = default;
    bool Finish(std::string* error);
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool ownsWindow_ = false;
    std::string version_, renderer_;
};

}  // namespace engine
