#pragma once
// A bar showing a value within a range (health, experience). The value is kept within [minValue, maxValue]; the
// fill rect's right anchor follows the value's place in the range.

#include "platform/core/Component.h"

namespace platform {

class UiSlider : public Component {
    GAME_CLASS(UiSlider, Component)
public:
    // An object with a UiRect whose anchorMax.x shows the normalized value; may be none.
    ObjectRef fillRect;

    float MinValue() const { return _minValue; }
    float MaxValue() const { return _maxValue; }
    float Value() const { return _value; }
    // Non-finite limits are ignored; a limit set past the other moves the other with it, so the range stays valid.
    void SetMinValue(float minValue);
    void SetMaxValue(float maxValue);
    // Clamped into the range; NaN counts as the minimum.
    void SetValue(float value);
    // The value's place in the range, 0..1; 0 when the range is empty.
    float NormalizedValue() const;

    Result<void> CheckContent() const;

protected:
    // Content sets the fields directly: clamp them and bring the fill up to date when the slider starts.
    void OnActivated() override;

private:
    void Refresh();

    float _minValue = 0.0f;
    float _maxValue = 1.0f;
    float _value = 0.0f;
};

} // namespace platform
