#pragma once
// A GL context the renderer draws with: an off-screen EGL one or a window's. The renderer shares ownership, so
// its GL objects are always deleted while their context still exists, whichever side is dropped first.

#include <glm/vec2.hpp>

namespace platform {

enum class GlFlavour { Desktop, Embedded }; // OpenGL 3.3 core, or OpenGL ES 3.0

class GlContext {
public:
    virtual ~GlContext() = default;

    // Makes this the calling thread's current context; false when the driver refuses.
    virtual bool MakeCurrent() = 0;
    virtual void *ProcAddress(const char *name) const = 0;
    virtual GlFlavour Flavour() const = 0;
    // The window's drawable size in pixels, or nothing (0, 0) for an off-screen context.
    virtual glm::ivec2 DrawableSize() const = 0;
};

// Keeps Mesa's driver mapped for the whole process, so the few bytes it allocates at set-up are still reachable
// when LeakSanitizer looks (unloading would turn them into leaks from an unknown module). Safe to call often.
void KeepGlDriverLoaded();

} // namespace platform
