/*
 * Validates and carries out bindings that name an operation as text. The check resolves target,
 * class, operation and shape in that order and returns the first problem as an error. The call
 * repeats the lookup by name each time and returns silently where something is absent, so mistakes
 * in content surface only through the check.
 */
#include "platform/ui/UiBinding.h"

#include "platform/core/SceneObject.h"

namespace platform {
namespace {

const char *ShapeText(OperationShape shape) {
    return shape == OperationShape::NoArguments ? "takes no arguments" : "takes a PointerEvent";
}

} // namespace

Result<void> CheckBinding(const Component &owner, const Ref<Behaviour> &target, const std::string &operation,
                          BindingShapes allowed, const char *targetField, const char *operationField) {
    // Looks at the id, not the resolved pointer, so a reference that is set but resolves to
    // nothing is still reported below.
    const bool hasTarget = target.Id().index != 0;
    // A prototype is excused only for an unset target; once it has one, it goes through every
    // check.
    if (!hasTarget && (operation.empty() || owner.Object().IsPrototype()))
        return Success();
    if (operation.empty())
        return Error{std::string(operationField) + ": empty, but " + targetField + " is set"};
    const Behaviour *behaviour = target.Get();
    if (!behaviour)
        return Error{std::string(targetField) + ": must be set to a behaviour for operation \"" + operation + "\""};
    const ClassInfo &info = behaviour->Reflected();
    const OperationInfo *op = info.FindOperation(operation);
    if (!op)
        return Error{std::string(operationField) + ": " + info.Name() + " has no operation \"" + operation + "\""};
    const bool fits = allowed == BindingShapes::Either ||
                      (allowed == BindingShapes::NoArguments && op->shape == OperationShape::NoArguments) ||
                      (allowed == BindingShapes::PointerEvent && op->shape == OperationShape::PointerEvent);
    // Either fits every shape, so the message has just two wanted shapes to tell apart.
    if (!fits)
        return Error{std::string(operationField) + ": " + info.Name() + "." + operation + " " + ShapeText(op->shape) +
                     ", but this event needs one that " +
                     ShapeText(allowed == BindingShapes::NoArguments ? OperationShape::NoArguments
                                                                     : OperationShape::PointerEvent)};
    return Success();
}

void InvokeBinding(const Ref<Behaviour> &target, std::string_view operation, const PointerEvent &event) {
    if (operation.empty())
        return;
    Behaviour *behaviour = target.Get();
    if (!behaviour)
        return;
    // The event is passed by address whatever the shape. It belongs to the caller, so an operation
    // must not keep the pointer after returning.
    if (const OperationInfo *op = behaviour->Reflected().FindOperation(operation))
        op->invoke(*behaviour, &event);
}

} // namespace platform
