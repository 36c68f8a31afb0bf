/*
 * Lists the regular files below the folder, sorts their relative paths, then runs each file's
 * path, size and bytes through one running 64-bit hash. The order of these steps decides the text.
 * A failed listing or a file that won't open ends in an error, not a partial fingerprint.
 */
#include "app/ContentHash.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;
using platform::Error;
using platform::Result;

namespace {

// FNV-1a: stable across builds and machines, which is all a fingerprint needs.
struct Fnv {
    std::uint64_t value = 1469598103934665603ull;
    void Add(const char *data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            value = (value ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
    }
};

} // namespace

Result<std::string> ContentHash(const std::string &folder) {
    std::error_code error;
    std::vector<std::string> paths;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error))
            paths.push_back(fs::relative(it->path(), folder, error).generic_string());
    if (error)
        return Error{folder + ": cannot list the content folder: " + error.message()};
    // Directory iteration has no promised order, so without the sort equal folders could hash
    // differently.
    std::sort(paths.begin(), paths.end());
    Fnv hash;
    std::vector<char> bytes;
    for (const std::string &path : paths) {
        std::ifstream file(fs::path(folder) / path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (!file && !file.eof())
            return Error{folder + "/" + path + ": cannot be read"};
        const std::string size = std::to_string(bytes.size());
        // The +1 takes in the terminating zero, which ends the path and the size. A file "a"
        // holding "xy" feeds a, 0, 2, 0, x, y, so bytes can't shift between name and content
        // unnoticed.
        hash.Add(path.c_str(), path.size() + 1);
        hash.Add(size.c_str(), size.size() + 1);
        hash.Add(bytes.data(), bytes.size());
    }
    // Sixteen zero-padded hex digits and the terminator.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash.value));
    return std::string(text);
}
