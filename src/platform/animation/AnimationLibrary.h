#pragma once
// Animation controllers by name: content/animation/<name>.json, read through the content library and parsed once
// per content library, then shared by every controller that names it. A file that failed is remembered too, so a
// fault costs one parse, not one per spawned enemy.

#include "platform/animation/AnimationDefinition.h"
#include "platform/content/ContentLibrary.h"

#include <memory>
#include <string_view>

namespace platform {

Result<std::shared_ptr<const AnimationDefinition>> LoadAnimationDefinition(const ContentLibrary &content,
                                                                           std::string_view name);

// Drops what was parsed from this content library (its files changed, or it is going away).
void ForgetAnimationDefinitions(const ContentLibrary &content);

} // namespace platform
