#pragma once
// Timed routines: coroutines owned by a behaviour. The first part runs inside the call that makes the routine, up to
// its first wait; `co_await Wait(seconds)` suspends it for that much game time; it ends with its owner. Routines
// start often in play (a flash per hit), so their frames come from a pool.
//
//   Routine DamageFlash() { renderer->material = flash; co_await Wait(0.1f); renderer->material = normal; }
//   StartRoutine(DamageFlash());

#include "platform/core/Coroutine.h"

#include <cstddef>

namespace platform {

namespace routine_pool {
void *Allocate(std::size_t size);
void Free(void *memory, std::size_t size);
std::size_t LiveFrames();
// Frames for `share` more live routines of each size than ran at once so far, made now (Scene::Reserve).
void ReserveAhead(float share);
} // namespace routine_pool

class Routine {
public:
    struct promise_type {
        double resumeAt = 0.0;
        float waitSeconds = 0.0f;
        bool waiting = false;

        Routine get_return_object() { return Routine(co::coroutine_handle<promise_type>::from_promise(*this)); }
        co::suspend_never initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}

        static void *operator new(std::size_t size) { return routine_pool::Allocate(size); }
        static void operator delete(void *memory, std::size_t size) { routine_pool::Free(memory, size); }
    };
    using Handle = co::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle handle) : _handle(handle) {}
    Routine(Routine &&other) noexcept : _handle(other._handle) { other._handle = {}; }
    Routine &operator=(Routine &&other) noexcept {
        if (this != &other) {
            Reset();
            _handle = other._handle;
            other._handle = {};
        }
        return *this;
    }
    Routine(const Routine &) = delete;
    Routine &operator=(const Routine &) = delete;
    ~Routine() { Reset(); }

    bool Done() const { return !_handle || _handle.done(); }
    // Hands the coroutine over to the engine's routine list.
    Handle Release() {
        Handle handle = _handle;
        _handle = {};
        return handle;
    }

private:
    void Reset() {
        if (_handle)
            _handle.destroy();
        _handle = {};
    }
    Handle _handle;
};

// Suspends the routine for this many seconds of game time.
struct Wait {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const noexcept {
        handle.promise().waiting = true;
        handle.promise().waitSeconds = seconds;
    }
    void await_resume() const noexcept {}
};

} // namespace platform
