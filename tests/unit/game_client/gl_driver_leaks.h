// Mesa's drivers and SDL's video layer keep some state until the process ends; when SDL unloads them
// the leak checker sees that state with no module to name. Keeping them loaded names the frames, and
// the binaries that open GL contexts suppress leaks from those libraries only (never from ours).
#pragma once

#include <dlfcn.h>

namespace game::test {

inline void keepGlDriversLoaded() {
    static const bool once = [] {
        for (const char* lib : {"libGL.so.1", "libEGL.so.1", "libGLX_mesa.so.0", "libEGL_mesa.so.0",
                                "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
            dlopen(lib, RTLD_LAZY | RTLD_NODELETE);
        return true;
    }();
    (void)once;
}

} // namespace game::test

// Defined once per test binary that includes this with SP_GL_LEAK_SUPPRESSIONS set.
#ifdef SP_GL_LEAK_SUPPRESSIONS
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libGLX_mesa.so\nleak:libEGL_mesa.so\nleak:libGL.so\nleak:libEGL.so\n"
           "leak:libLLVM\nleak:libSDL2\nleak:libX11\nleak:libxcb\nleak:libdbus\n";
}
#endif
