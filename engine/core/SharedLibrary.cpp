/*
 * Opens a library in the constructor and looks symbols up by name through the handle it got.
 */
#include "engine/core/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace engine {

SharedLibrary::SharedLibrary(std::string file) : file_(std::move(file)) {
    handle_ = dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        // dlerror may return null, which a std::string cannot be assigned from.
        const char* why = dlerror();
        reason_ = why ? why : file_;
    }
}

void* SharedLibrary::Address(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace engine
