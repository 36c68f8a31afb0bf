#pragma once
// What can fail on content, files or input returns a Result: a value or an Error. Our code does not throw.

#include <optional>
#include <string>
#include <utility>

namespace platform {

struct Error {
    std::string message;
};

template <typename T> class [[nodiscard]] Result {
public:
    Result(T value) : _value(std::move(value)) {}
    Result(Error error) : _error(std::move(error)) {}

    bool Ok() const { return _value.has_value(); }
    explicit operator bool() const { return Ok(); }
    T &Value() { return *_value; }
    const T &Value() const { return *_value; }
    T *operator->() { return &*_value; }
    T &operator*() { return *_value; }
    const Error &Fault() const { return _error; }

private:
    std::optional<T> _value;
    Error _error;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : _failed(true), _error(std::move(error)) {}

    bool Ok() const { return !_failed; }
    explicit operator bool() const { return Ok(); }
    const Error &Fault() const { return _error; }

private:
    bool _failed = false;
    Error _error;
};

inline Result<void> Success() {
    return {};
}

} // namespace platform
