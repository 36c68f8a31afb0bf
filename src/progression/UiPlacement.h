#pragma once
// The offer and the icon layout both place an element on an authored rect by copying three of its values; size,
// pivot, rotation and scale stay the element's own.

#include "platform/core/SceneObject.h"
#include "platform/ui/UiRect.h"

inline void TakePlacement(platform::SceneObject &element, const platform::UiRect &slot) {
    platform::UiRect &rect = *element.Get<platform::UiRect>();
    rect.anchoredPosition = slot.anchoredPosition;
    rect.anchorMin = slot.anchorMin;
    rect.anchorMax = slot.anchorMax;
}
