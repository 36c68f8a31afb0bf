#pragma once
// A fingerprint of a content folder: every file's path (relative, sorted) and bytes. Two folders that would load the
// same levels, templates and sounds give the same text; a changed number anywhere gives another.

#include "platform/core/Result.h"

#include <string>

[[nodiscard]] platform::Result<std::string> ContentHash(const std::string &folder);
