#include "AllocationCounter.h"

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define GAME_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAME_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace {
std::atomic<std::uint64_t> allocations{0};
}

#ifdef GAME_SANITIZER_ALLOCATOR

#include <cstdio>

// The sanitizer owns malloc and free, and memory from glibc's malloc would reach its free: instead of replacing
// malloc, count through the hook its allocator calls after every allocation (malloc, new and the rest alike).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, std::size_t),
                                                         void (*)(const volatile void *));

namespace {
void CountAllocation(const volatile void *, std::size_t) {
    allocations.fetch_add(1, std::memory_order_relaxed);
}
void IgnoreFree(const volatile void *) {}

[[maybe_unused]] const bool hookInstalled = [] {
    if (__sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree) != 0)
        return true;
    std::fprintf(stderr, "allocation counter: the sanitizer took no allocation hook; allocation counts stay 0\n");
    return false;
}();
} // namespace

#else

// glibc's own entry points: defining malloc in the executable replaces the library's for every caller.
extern "C" void *__libc_malloc(std::size_t);
extern "C" void *__libc_calloc(std::size_t, std::size_t);
extern "C" void *__libc_realloc(void *, std::size_t);
extern "C" void *__libc_memalign(std::size_t, std::size_t);

extern "C" {
void *malloc(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void *calloc(std::size_t n, std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
void *realloc(void *p, std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
void *memalign(std::size_t align, std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(align, size);
}
int posix_memalign(void **out, std::size_t align, std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    *out = __libc_memalign(align, size);
    return *out ? 0 : 12;
}
void *aligned_alloc(std::size_t align, std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(align, size);
}
}

#endif

std::uint64_t bench::AllocationCount() {
    return allocations.load(std::memory_order_relaxed);
}
