#pragma once
// What contact delivery reads for each collider entry, kept small and together: the collider, its object, and which
// of the object's behaviours listen to which callback.

#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"

#include <cstdint>

namespace platform::bullet {

struct HotCollider {
    std::uint32_t serial = 0;
    // The object's components version the listener bits were taken at (valid once `cached`): they hold until a
    // component is added or taken off.
    std::uint32_t cachedVersion = 0;
    bool cached = false;
    Collider *collider = nullptr;
    const SceneObject *object = nullptr;
    // Bit k set: component k of the object is a behaviour that overrides the callback (objects with more have
    // every component looked at).
    std::uint64_t stayListeners = 0;
    std::uint64_t triggerListeners = 0;
    // Some behaviour of the object, whatever its place, listens to stays.
    bool anyStayListener = false;
    bool manyComponents = false;

    bool ListenersCurrent() const { return cached && cachedVersion == object->ComponentsVersion(); }
    void CacheListeners();

    // A stay pair neither of whose objects has a behaviour that listens is not delivered at all.
    bool ListensToStays() {
        if (!ListenersCurrent())
            CacheListeners();
        return anyStayListener;
    }
};

} // namespace platform::bullet
