#pragma once
// A component reference read every frame, resolved once and then kept: an object's memory stays in its slot, so while
// the object the component was found on keeps its id and its list of components (SceneObject::ComponentsVersion),
// the component found is still the one, and reading it again needs no look-up in the scene's tables.

#include "platform/core/Handle.h"
#include "platform/core/SceneObject.h"

#include <cstdint>

namespace platform {

template <typename T> class KeptRef {
public:
    // What `ref` names now, or null once it is gone.
    T *Get(const Ref<T> &ref) {
        if (_kept && ref.Id() == _refId && _object->Id() == _objectId && _object->ComponentsVersion() == _components)
            return _kept;
        _kept = ref.Get();
        _refId = ref.Id();
        if (_kept) {
            _object = &_kept->Object();
            _objectId = _object->Id();
            _components = _object->ComponentsVersion();
        }
        return _kept;
    }
    // The same, for a reference that must hold: a dead one is reported as Ref's own -> reports it.
    T &Live(const Ref<T> &ref) {
        T *component = Get(ref);
        if (!component)
            ReportDeadReference("component");
        return *component;
    }

private:
    T *_kept = nullptr;
    SlotId _refId;
    const SceneObject *_object = nullptr;
    SlotId _objectId;
    std::uint32_t _components = 0;
};

} // namespace platform
