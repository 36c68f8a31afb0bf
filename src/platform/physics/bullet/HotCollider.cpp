/*
 * Caches which of an object's components listen to contacts, as masks with bit k for component k,
 * along with the component version they were built from.
 */
#include "platform/physics/bullet/HotCollider.h"

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

#include <vector>

namespace platform::bullet {

void HotCollider::CacheListeners() {
    const std::vector<Component *> &components = object->Components();
    cachedVersion = object->ComponentsVersion();
    cached = true;
    stayListeners = 0;
    triggerListeners = 0;
    anyStayListener = false;
    manyComponents = components.size() > 64;
    for (std::size_t k = 0; k < components.size(); ++k) {
        const ClassInfo &info = components[k]->Reflected();
        anyStayListener = anyStayListener || info.listensToCollisionStay;
        // A 64-bit mask has no bit for these, but anyStayListener has already counted them.
        if (k >= 64)
            continue;
        if (info.listensToCollisionStay)
            stayListeners |= std::uint64_t(1) << k;
        if (info.listensToTriggerContact)
            triggerListeners |= std::uint64_t(1) << k;
    }
}

} // namespace platform::bullet
