#include "platform/core/Behaviour.h"
#include "platform/core/Reflection.h"
#include "platform/physics/bullet/WorldState.h"

#include <bit>
#include <utility>

namespace platform {

using namespace bullet;

void BulletPhysicsWorld::Impl::DeliverContacts() {
    for (const ContactPair &pair : enters)
        Deliver(pair, &Behaviour::OnTriggerContact);
    for (const ContactPair &pair : stayPairs)
        Deliver(pair, &Behaviour::OnCollisionStay);
    enters.clear();
    stayPairs.clear();
}

void BulletPhysicsWorld::Impl::Deliver(const ContactPair &pair, Callback callback) {
    if (!Live(pair.first, pair.FirstSerial()) || !Live(pair.second, pair.SecondSerial()))
        return;
    Delivery delivery{pair.first, pair.FirstSerial(), pair.second, pair.SecondSerial(), callback, false};
    if (!Notify(delivery))
        return;
    std::swap(delivery.self, delivery.other);
    std::swap(delivery.selfSerial, delivery.otherSerial);
    Notify(delivery);
}

// Calls the listening behaviours of one side's object with the other side; false once either side is no longer
// live. Behaviours that do not override the callback would do nothing, so they are not called.
bool BulletPhysicsWorld::Impl::Notify(Delivery &d) {
    if (!hot[d.self].ListenersCurrent())
        hot[d.self].CacheListeners();
    const bool stays = d.callback == &Behaviour::OnCollisionStay;
    const std::uint64_t listeners = stays ? hot[d.self].stayListeners : hot[d.self].triggerListeners;
    if (!hot[d.self].manyComponents) {
        for (std::uint64_t rest = listeners; rest != 0; rest &= rest - 1)
            if (!Call(d, std::countr_zero(rest)))
                return false;
        return true;
    }
    const SceneObject &object = *hot[d.self].object;
    for (std::size_t k = 0; k < object.Components().size(); ++k) {
        bool listens = k < 64 && ((listeners >> k) & 1u) != 0;
        if (k >= 64) {
            const ClassInfo &info = object.Components()[k]->Reflected();
            listens = stays ? info.listensToCollisionStay : info.listensToTriggerContact;
        }
        if (listens && !Call(d, k))
            return false;
    }
    return true;
}

bool BulletPhysicsWorld::Impl::Call(Delivery &d, std::size_t k) {
    if (d.called && (!Live(d.self, d.selfSerial) || !Live(d.other, d.otherSerial)))
        return false;
    const std::vector<Component *> &components = hot[d.self].object->Components();
    if (k >= components.size())
        return false;
    Component *component = components[k];
    if (!component->IsActive())
        return true;
    d.called = true;
    (static_cast<Behaviour *>(component)->*d.callback)(*hot[d.other].collider);
    return true;
}

bool BulletPhysicsWorld::Impl::Live(int index, std::uint32_t serial) const {
    const HotCollider &h = hot[index];
    // A removal takes effect at the frame's end: until then its contacts still count, as the game's rules have it
    // (several bullets in one step may all strike an enemy that the first one killed).
    return h.serial == serial && h.collider;
}

} // namespace platform
