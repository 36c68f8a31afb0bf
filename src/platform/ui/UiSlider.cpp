/*
 * Keeps a value inside a range and shows its share of that range by moving the fill rect's right
 * anchor. Each setter stores its input and then calls Refresh, which repairs the three numbers
 * before it writes the anchor. Activation runs the same repair.
 */
#include "platform/ui/UiSlider.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/UiRect.h"

#include <algorithm>
#include <cmath>

namespace platform {

GAME_REGISTER(UiSlider) {
    c.Field("minValue", &UiSlider::_minValue);
    c.Field("maxValue", &UiSlider::_maxValue);
    c.Field("value", &UiSlider::_value);
    c.Field("fillRect", &UiSlider::fillRect);
    c.Check(&UiSlider::CheckContent);
}

void UiSlider::SetMinValue(float minValue) {
    if (!std::isfinite(minValue))
        return;
    _minValue = minValue;
    _maxValue = std::max(_maxValue, minValue);
    Refresh();
}

void UiSlider::SetMaxValue(float maxValue) {
    if (!std::isfinite(maxValue))
        return;
    _maxValue = maxValue;
    _minValue = std::min(_minValue, maxValue);
    Refresh();
}

void UiSlider::SetValue(float value) {
    _value = value;
    Refresh();
}

float UiSlider::NormalizedValue() const {
    const float range = _maxValue - _minValue;
    // Covers an empty range, which would otherwise divide by zero. For 50 to 150 and a value of 75
    // the result is 25 / 100 = 0.25.
    if (!(range > 0.0f))
        return 0.0f;
    return std::clamp((_value - _minValue) / range, 0.0f, 1.0f);
}

void UiSlider::Refresh() {
    if (!std::isfinite(_minValue))
        _minValue = 0.0f;
    if (!std::isfinite(_maxValue) || _maxValue < _minValue)
        _maxValue = _minValue;
    // std::clamp would hand a NaN straight back, so it is caught first; infinities simply land on
    // a limit.
    _value = std::isnan(_value) ? _minValue : std::clamp(_value, _minValue, _maxValue);
    if (SceneObject *fill = fillRect.Get())
        if (UiRect *rect = fill->Get<UiRect>())
            rect->anchorMax.x = NormalizedValue();
}

void UiSlider::OnActivated() {
    Refresh();
}

Result<void> UiSlider::CheckContent() const {
    if (!std::isfinite(_minValue) || !std::isfinite(_maxValue) || !std::isfinite(_value))
        return Error{"value: minValue, maxValue and value must be finite numbers"};
    if (_minValue > _maxValue)
        return Error{"maxValue: must not be below minValue"};
    // Index 0 counts as no fill rect and passes.
    if (fillRect.Id().index != 0) {
        const SceneObject *fill = fillRect.Get();
        if (!fill || !fill->Get<UiRect>())
            return Error{"fillRect: must be an object with a UiRect"};
    }
    return Success();
}

} // namespace platform
