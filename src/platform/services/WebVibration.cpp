#include "platform/services/WebVibration.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

namespace {

// navigator.vibrate does nothing without a motor or before the page has been touched.
// No comparison operators in here: this emscripten's EM_JS splits "!==" into "!= =".
EM_JS(void, VibrateInPage, (int milliseconds), {
    var page = globalThis.navigator;
    if (page && page.vibrate)
        page.vibrate(milliseconds);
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
