#pragma once
// On every ground pivot: two pivots that touch remove each other, so that two tiles never grow into one place.

#include "platform/core/Behaviour.h"

class PivotCollision : public platform::Behaviour {
    GAME_CLASS(PivotCollision, platform::Behaviour)
public:
    void OnTriggerContact(platform::Collider &other) override;
};
