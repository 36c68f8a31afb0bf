#pragma once
// Content files of this folder are JSON (comments allowed), parsed without exceptions: the web build has them off.
// This says what is wrong with a text that failed to parse, with its line and column.

#include <string>
#include <string_view>

namespace platform {

std::string JsonSyntaxError(std::string_view text);

} // namespace platform
