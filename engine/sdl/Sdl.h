#pragma once
// SDL2, opened when first needed (a window, an offscreen GL context, the sound device, a
// game controller) instead of at start: with what it pulls in (X11, Wayland, PulseAudio,
// libsndfile and its codecs, systemd) it is about forty-five shared libraries, which every
// run paid for in the dynamic loader, headless replays and tools included. The functions
// come from the library of the major version compiled against.
//
//   const engine::SdlLibrary& sdl = engine::Sdl();
//   if (!sdl.error.empty()) return Fail(sdl.error);  // "SDL is not available: ..."
//   sdl.SDL_InitSubSystem(SDL_INIT_VIDEO);
//
// A caller that got past such a check (it holds a window, a device, a controller) calls
// through Sdl() without checking again.
#include <SDL.h>

#include <string>

#define ZK_SDL_FUNCTIONS(X)                                                                     \
    X(SDL_GetError) X(SDL_SetHint) X(SDL_InitSubSystem) X(SDL_QuitSubSystem) X(SDL_WasInit)     \
    X(SDL_GetPerformanceCounter) X(SDL_GetPerformanceFrequency) X(SDL_PollEvent)                \
    X(SDL_GetCurrentVideoDriver) X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_GetWindowSize)  \
    X(SDL_GetWindowDisplayIndex) X(SDL_GetDisplayDPI) X(SDL_GL_SetAttribute)                    \
    X(SDL_GL_LoadLibrary) X(SDL_GL_CreateContext) X(SDL_GL_DeleteContext) X(SDL_GL_MakeCurrent) \
    X(SDL_GL_SetSwapInterval) X(SDL_GL_SwapWindow) X(SDL_GL_GetDrawableSize)                    \
    X(SDL_OpenAudioDevice) X(SDL_CloseAudioDevice) X(SDL_PauseAudioDevice) X(SDL_QueueAudio)    \
    X(SDL_GetQueuedAudioSize) X(SDL_NumJoysticks) X(SDL_IsGameController)                       \
    X(SDL_GameControllerOpen) X(SDL_GameControllerClose) X(SDL_GameControllerGetAttached)       \
    X(SDL_GameControllerHasRumble) X(SDL_GameControllerRumble) X(SDL_GameControllerName)

namespace engine {

struct SdlLibrary {
#define ZK_SDL_POINTER(name) decltype(&::name) name = nullptr;
    ZK_SDL_FUNCTIONS(ZK_SDL_POINTER)
#undef ZK_SDL_POINTER
    std::string error;  // empty once every function is found
};

// Opened on the first call (safe from any thread); it then stays loaded.
const SdlLibrary& Sdl();

}  // namespace engine
