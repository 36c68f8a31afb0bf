#pragma once
// Zeroed memory for the engine's pools. calloc leaves pages fresh from the system untouched (they are zero already),
// so room made ahead costs no resident memory until used, while reused heap memory is cleared, as objects built in a
// pool had it before pools were made ahead.

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace platform {

struct FreeBytes {
    void operator()(std::byte *bytes) const { std::free(bytes); }
};
using ZeroedBytes = std::unique_ptr<std::byte[], FreeBytes>;

inline ZeroedBytes MakeZeroedBytes(std::size_t count) {
    auto *bytes = static_cast<std::byte *>(std::calloc(count > 0 ? count : 1, 1));
    // Out of memory: as a failed new would, end here rather than hand out nothing.
    if (!bytes)
        std::abort();
    return ZeroedBytes(bytes);
}

} // namespace platform
