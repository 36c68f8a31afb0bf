/*
 * Initialises analytics from OnCreate, then marks the object to outlive level loads.
 */
#include "services/GA_M.h"

#include "platform/core/SceneObject.h"
#include "platform/services/Services.h"

GAME_REGISTER(GA_M) {
    c.OnePerObject();
}

void GA_M::OnCreate() {
    platform::Services::Analytics().Initialize();
    Object().SetKeepAcrossLoads(true);
}
