/*
 * Gives a test its own folder on disk for as long as the object lives, filled by relative path.
 */
#pragma once
// A content folder of a few files, made for one test and removed after it.

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace uitest {

class TempContent {
public:
    TempContent() {
        static int counter = 0;
        // The process id keeps parallel test processes apart, the counter several folders within
        // one process.
        _folder = std::filesystem::temp_directory_path() /
                  ("ui-content-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(_folder);
    }
    ~TempContent() {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(_folder, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    TempContent(const TempContent &) = delete;
    TempContent &operator=(const TempContent &) = delete;

    void Write(const std::string &relativePath, const std::string &text) const {
        const std::filesystem::path path = _folder / relativePath;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    std::string Folder() const { return _folder.string(); }

private:
    std::filesystem::path _folder;
};

} // namespace uitest
