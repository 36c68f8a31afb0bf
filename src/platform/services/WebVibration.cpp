#include "platform/services/WebVibration.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

namespace {

// navigator.vibrate returns false (and does nothing) without a motor or before the page has been touched.
EM_JS(void, VibrateInPage, (int milliseconds), {
    if (typeof navigator != = 'undefined' &&typeof navigator.vibrate == = 'function')
        navigator.vibrate(milliseconds);
});

} // namespace

namespace platform {

void WebVibration::Start(int milliseconds) {
    VibrateInPage(milliseconds);
}

} // namespace platform
#else
namespace platform {

void WebVibration::Start(int) {}

} // namespace platform
#endif
