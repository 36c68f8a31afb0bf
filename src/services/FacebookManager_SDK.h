#pragma once
// Starts the social-network service when created (or, once it is started, reports an activation of the app), and
// pauses the game while the service's own screens cover it.

#include "platform/core/Behaviour.h"

class FacebookManager_SDK : public platform::Behaviour {
    GAME_CLASS(FacebookManager_SDK, platform::Behaviour)
public:
    void OnCreate() override;

private:
    // The service calls these on the main thread, possibly after this object's level is gone, so they use no
    // state of the object.
    static void InitCallback();
    static void OnHideGame(bool isGameShown);

    // The time scale when the service's screens covered the game, restored when they uncover it: a paused shop or
    // upgrade panel stays paused.
    static inline float _timeScaleWhenHidden = 1.0f;
    static inline bool _isGameHidden = false;
};
