#pragma once
// The one place that reaches the coroutine library: the web toolchain's C++ library only has the experimental one.

#if __has_include(<coroutine>)
#include <coroutine>
namespace platform::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
} // namespace platform::co
#else
#include <experimental/coroutine>
namespace platform::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace platform::co
#endif
