/*
 * Opens SDL at run time and fills one table of function pointers, once per process; a failed
 * attempt is kept as well, so later calls return the same error without trying again.
 */
#include "engine/sdl/Sdl.h"

#include "engine/core/Log.h"
#include "engine/core/SharedLibrary.h"

namespace engine {

const SdlLibrary& Sdl() {
    static const SdlLibrary sdl = [] {
        SdlLibrary s;
        // SDL 2's soname.
        const SharedLibrary lib("libSDL2-2.0.so.0");
        if (!lib.IsOpen()) {
            s.error = "SDL is not available: " + lib.Reason();
            Log::Warning(s.error);
            return s;
        }
// Returns at the first missing function, so the pointers after it in the list are still null.
#define ZK_SDL_RESOLVE(name)                                                   \
    if (!lib.Find(#name, s.name)) {                                            \
        s.error = "SDL is not available: " + lib.File() + " has no " #name;    \
        Log::Warning(s.error);                                                 \
        return s;                                                              \
    }
        ZK_SDL_FUNCTIONS(ZK_SDL_RESOLVE)
#undef ZK_SDL_RESOLVE
        return s;
    }();
    return sdl;
}

}  // namespace engine
