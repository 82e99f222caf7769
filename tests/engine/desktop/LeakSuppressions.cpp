// The GL driver (Mesa, loaded at run time) keeps allocations until the process ends; they
// are not this code's to free. Leak checking still covers everything else.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libgallium\nleak:libLLVM\nleak:libEGL_mesa.so\nleak:libGLX_mesa.so\nleak:libglapi.so\n"
           "leak:libdrm\nleak:libX11\nleak:libxcb\n";
}
