/*
 * Brings up OpenGL contexts that draw without a window, on Mesa's surfaceless EGL display. Create
 * obtains the shared display, asks MakeContext for the preferred flavour and then the other, and
 * hands back the first context once it is current. Each context holds a share of the display, so
 * EGL shuts down when the last holder lets go. EGL keeps the bound client API and the current
 * context per thread, which is why the API is bound before a context is created, queried, switched
 * or destroyed.
 */
#include "platform/gl/HeadlessGlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <charconv>
#include <string>

namespace platform {

// One initialised EGL display per process, shared by every headless context: EGL hands back the same display
// for the same arguments, so terminating it while another context lives would break that one.
struct HeadlessGlContext::Display {
    EGLDisplay handle = EGL_NO_DISPLAY;
    ~Display() {
        // Release the current context first: eglTerminate only marks a context that is still
        // current for deletion and leaves it alive.
        eglMakeCurrent(handle, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglTerminate(handle);
        eglReleaseThread();
    }
};

#if !defined(__EMSCRIPTEN__)
namespace {

std::string EglErrorText(const char *what) {
    char code[16];
    // to_chars writes no terminating zero, so the returned end marks the length; EGL_BAD_DISPLAY
    // becomes "3008". eglGetError also resets the stored error, so this must run straight after
    // the failing call, before other EGL calls.
    const auto end = std::to_chars(code, code + sizeof code, static_cast<unsigned>(eglGetError()), 16).ptr;
    return std::string(what) + " failed (EGL error 0x" + std::string(code, end) + ")";
}

Result<std::shared_ptr<HeadlessGlContext::Display>> SharedDisplay() {
    // Weak, so this cache does not keep EGL running by itself. After the last context is gone,
    // lock() yields null and the next call initialises the display again.
    static std::weak_ptr<HeadlessGlContext::Display> shared;
    if (auto existing = shared.lock())
        return existing;
    KeepGlDriverLoaded();
    // An extension entry point has to be looked up at run time; it is needed to name the platform
    // explicitly.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return Error{"EGL has no eglGetPlatformDisplayEXT: a headless context needs Mesa's EGL (libegl-mesa0)"};
    EGLDisplay handle = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (handle == EGL_NO_DISPLAY)
        return Error{EglErrorText("eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA)")};
    EGLint major = 0;
    EGLint minor = 0;
    if (eglInitialize(handle, &major, &minor) != EGL_TRUE)
        return Error{EglErrorText("eglInitialize of the surfaceless display")};
    // The owner is made only after eglInitialize succeeded, so the error returns above terminate
    // nothing.
    auto display = std::make_shared<HeadlessGlContext::Display>();
    display->handle = handle;
    shared = display;
    return display;
}

// Returns EGL_NO_CONTEXT when any step fails, so that Create can go on to the other flavour. The
// API it bound stays bound afterwards.
EGLContext MakeContext(EGLDisplay display, GlFlavour flavour) {
    const bool desktop = flavour == GlFlavour::Desktop;
    const EGLint renderable = desktop ? EGL_OPENGL_BIT : EGL_OPENGL_ES3_BIT;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       renderable,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       24,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // Finding no match is not an error to EGL: the call returns EGL_TRUE with a count of 0, so
    // both have to be checked.
    if (eglChooseConfig(display, configAttributes, &config, 1, &count) != EGL_TRUE || count == 0)
        return EGL_NO_CONTEXT;
    // eglCreateContext makes a context for whichever API is bound, so this has to come before it.
    if (eglBindAPI(desktop ? EGL_OPENGL_API : EGL_OPENGL_ES_API) != EGL_TRUE)
        return EGL_NO_CONTEXT;
    const EGLint desktopAttributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    const EGLint embeddedAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    return eglCreateContext(display, config, EGL_NO_CONTEXT, desktop ? desktopAttributes : embeddedAttributes);
}

} // namespace
#endif

Result<std::shared_ptr<HeadlessGlContext>> HeadlessGlContext::Create(GlFlavour preferred) {
#if defined(__EMSCRIPTEN__)
    (void)preferred;
    return Error{"a browser has no headless GL context; the page's canvas is the only one"};
#else
    auto display = SharedDisplay();
    if (!display)
        return display.Fault();
    const GlFlavour other = preferred == GlFlavour::Desktop ? GlFlavour::Embedded : GlFlavour::Desktop;
    for (GlFlavour flavour : {preferred, other}) {
        EGLContext context = MakeContext(display.Value()->handle, flavour);
        if (context == EGL_NO_CONTEXT)
            continue;
        // From here the object owns the context, so the failure return below also destroys it. The
        // error text is built before that destructor makes its own EGL calls.
        auto made = std::make_shared<HeadlessGlContext>(Key{}, display.Value(), context, flavour);
        if (!made->MakeCurrent())
            return Error{EglErrorText("eglMakeCurrent of the headless context")};
        return made;
    }
    return Error{EglErrorText("eglCreateContext for OpenGL 3.3 core and OpenGL ES 3.0")};
#endif
}

HeadlessGlContext::HeadlessGlContext(Key, std::shared_ptr<Display> display, void *context, GlFlavour flavour)
    : _display(std::move(display)), _context(context), _flavour(flavour) {}

// The body runs before _display is released, so the context is destroyed while its display is
// still initialised.
HeadlessGlContext::~HeadlessGlContext() {
    eglBindAPI(_flavour == GlFlavour::Desktop ? EGL_OPENGL_API : EGL_OPENGL_ES_API);
    if (eglGetCurrentContext() == _context)
        eglMakeCurrent(_display->handle, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(_display->handle, _context);
}

bool HeadlessGlContext::MakeCurrent() {
    // The current context is kept per client API, so bind ours before asking or switching.
    eglBindAPI(_flavour == GlFlavour::Desktop ? EGL_OPENGL_API : EGL_OPENGL_ES_API);
    if (eglGetCurrentContext() == _context)
        return true;
    return eglMakeCurrent(_display->handle, EGL_NO_SURFACE, EGL_NO_SURFACE, _context) == EGL_TRUE;
}

// EGL may return a non-null pointer even for a function the driver lacks, so a result does not
// prove support.
void *HeadlessGlContext::ProcAddress(const char *name) const {
    return reinterpret_cast<void *>(eglGetProcAddress(name));
}

} // namespace platform
