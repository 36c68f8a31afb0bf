/*
 * Parses a JSON text again with a handler that builds nothing, purely to catch the parser's
 * complaint, and turns the error's byte position into a line and column for the message.
 */
#include "platform/content/JsonSyntax.h"

#include <nlohmann/json.hpp>

namespace platform {
namespace {

// Accepts every value and keeps the first parse error; nothing is built.
struct ErrorFinder {
    using Json = nlohmann::json;
    std::string message;
    std::size_t byte = 0;

    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const Json::string_t &) { return true; }
    bool string(Json::string_t &) { return true; }
    bool binary(Json::binary_t &) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(Json::string_t &) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    // Returning false stops the parser, so a later error can't overwrite this one.
    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &error) {
        byte = position;
        message = error.what();
        return false;
    }
};

std::string LineAndColumn(std::string_view text, std::size_t byte) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

} // namespace

std::string JsonSyntaxError(std::string_view text) {
    ErrorFinder finder;
    nlohmann::json::sax_parse(text.begin(), text.end(), &finder, nlohmann::json::input_format_t::json, true, true);
    if (finder.message.empty())
        return "not valid JSON";
    // The library's message starts with its own prefix; keep the part that says what is wrong.
    std::string what = finder.message;
    const auto start = what.find("syntax error");
    if (start != std::string::npos)
        what = what.substr(start);
    return LineAndColumn(text, finder.byte) + ": " + what;
}

} // namespace platform
