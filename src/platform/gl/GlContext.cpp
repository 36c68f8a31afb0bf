/*
 * Tries swrast_dri.so in a colon-separated list of folders and keeps the first one that loads; the
 * search runs once per process, even if it finds nothing, and Emscripten builds get an empty
 * function.
 */
#include "platform/gl/GlContext.h"

#include "platform/core/Log.h"

#include <cstdlib>
#include <string>

#if !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

namespace platform {

void KeepGlDriverLoaded() {
#if !defined(__EMSCRIPTEN__)
    static bool tried = false;
    if (tried)
        return;
    tried = true;
    std::string folders;
    // Folders from the environment go in front and so win: "/a:/b" tries /a/swrast_dri.so, then
    // /b/swrast_dri.so, then the four system folders.
    if (const char *fromEnvironment = std::getenv("LIBGL_DRIVERS_PATH"))
        folders = std::string(fromEnvironment) + ":";
    folders += "/usr/lib/x86_64-linux-gnu/dri:/usr/lib/aarch64-linux-gnu/dri:/usr/lib64/dri:/usr/lib/dri";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string path = folders.substr(start, end - start) + "/swrast_dri.so";
        // The handle is deliberately never closed: RTLD_NODELETE keeps the library mapped for good.
        if (dlopen(path.c_str(), RTLD_NOW | RTLD_NODELETE) != nullptr) {
            Log::Debug("render", "kept " + path + " loaded");
            return;
        }
        // Steps over the colon. After the last folder `end` is the list's size, so `start` passes
        // it and the loop ends.
        start = end + 1;
    }
    Log::Debug("render", "no swrast_dri.so found to keep loaded (only matters for leak checks)");
#endif
}

} // namespace platform
