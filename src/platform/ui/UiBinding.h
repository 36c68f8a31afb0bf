#pragma once
// A UI event bound in content to a public operation of a behaviour: a target and an operation name. Checked once at
// load; called by name when the event happens.

#include "platform/core/Behaviour.h"

#include <string>
#include <string_view>

namespace platform {

// Which operation shapes a binding takes.
enum class BindingShapes { NoArguments, PointerEvent, Either };

// Both empty is no binding and passes. Otherwise the target must be set and its class must have the operation in an
// allowed shape. In a template the target may still be unset: the level placing it sets it. Messages start with
// the field they are about ("dragOperation: ...").
Result<void> CheckBinding(const Component &owner, const Ref<Behaviour> &target, const std::string &operation,
                          BindingShapes allowed, const char *targetField, const char *operationField);

// Calls the bound operation with the event (operations without arguments ignore it). An empty binding, a removed
// target or an operation the target lacks does nothing.
void InvokeBinding(const Ref<Behaviour> &target, std::string_view operation, const PointerEvent &event);

} // namespace platform
