#pragma once
// One saved value: an int or a float, never both. The kind is part of the value, so an int 5 and a float 5 differ.

#include <string>

namespace platform {

enum class StoreKind { Int, Float };

struct StoreValue {
    StoreKind kind = StoreKind::Int;
    int intValue = 0;
    float floatValue = 0.0f;

    static StoreValue OfInt(int value) { return {StoreKind::Int, value, 0.0f}; }
    static StoreValue OfFloat(float value) { return {StoreKind::Float, 0, value}; }
    bool operator==(const StoreValue &other) const = default;
};

struct StoreRow {
    std::string key;
    StoreValue value;
};

} // namespace platform
