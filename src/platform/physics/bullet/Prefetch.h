#pragma once
// Asks for memory that a pass over every body reads a few bodies later: those passes wait on memory (components,
// transforms and proxies made wherever the heap had room), not on arithmetic. Only a hint: nothing where the compiler
// has no such builtin. Two cache lines, as much as a pose or a proxy spans.

namespace platform::bullet {

inline void Prefetch(const void *address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
    __builtin_prefetch(static_cast<const char *>(address) + 64);
#else
    (void)address;
#endif
}

} // namespace platform::bullet
