/*
 * Looks a name up as a view through the set's transparent comparison, and builds strings only on
 * first sight.
 */
#include "platform/audio/UnknownClipLog.h"

#include "platform/core/Log.h"

namespace platform {

void UnknownClipLog::Report(std::string_view clip) {
    if (_reported.find(clip) != _reported.end())
        return;
    _reported.emplace(clip);
    Log::Warning("audio", "no clip named \"" + std::string(clip) + "\"; add it to the sounds in content");
}

} // namespace platform
