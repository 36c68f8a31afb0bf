#pragma once
// Numbers, vectors and colours as content files write them, shared by objects, fields and materials.

#include "platform/content/Json.h"
#include "platform/core/Types.h"

#include <cstddef>

namespace platform {

// The longest array a content file may give (objects, components, array fields): a bound on what a bad file can ask
// us to make.
constexpr std::size_t kMaxArrayLength = 10000;

// A finite number within float's range.
bool ReadNumber(const Json &value, float &out);
// An array of exactly `count` such numbers.
bool ReadVector(const Json &value, float *out, std::size_t count);
// "#rrggbb", "#rrggbbaa", or an array of 3 or 4 numbers (alpha 1 when left out).
bool ReadColor(const Json &value, Color &out);

} // namespace platform
