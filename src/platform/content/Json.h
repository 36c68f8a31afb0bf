#pragma once
// Every content file is JSON (comments allowed) and is read through ParseJson into a Json: a read-only tree that keeps
// an object's members in the order the file gives them, so messages and builds follow the file. The JSON library
// stays inside Json.cpp; nothing else includes it.

#include "platform/core/Result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Json {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    // One member of an object, as iteration yields it.
    struct Member {
        const std::string &key;
        const Json &value;
    };

    class MemberIterator {
    public:
        MemberIterator(const Json &object, std::size_t index) : _object(&object), _index(index) {}
        Member operator*() const { return {_object->_keys[_index], _object->_children[_index]}; }
        MemberIterator &operator++() {
            ++_index;
            return *this;
        }
        bool operator!=(const MemberIterator &other) const { return _index != other._index; }

    private:
        const Json *_object;
        std::size_t _index;
    };

    struct MemberRange {
        MemberIterator first, last;
        MemberIterator begin() const { return first; }
        MemberIterator end() const { return last; }
    };

    Json() = default;
    ~Json();
    Json(Json &&other) noexcept = default;
    Json &operator=(Json &&other) noexcept;
    // Trees are only ever read in place: a copy would be a mistake (and deep).
    Json(const Json &) = delete;
    Json &operator=(const Json &) = delete;

    Kind GetKind() const { return _kind; }
    bool IsNull() const { return _kind == Kind::Null; }
    bool IsBool() const { return _kind == Kind::Bool; }
    bool IsNumber() const { return _kind == Kind::Number; }
    bool IsString() const { return _kind == Kind::String; }
    bool IsArray() const { return _kind == Kind::Array; }
    bool IsObject() const { return _kind == Kind::Object; }
    // A number written without fraction or exponent that fits 64 bits.
    bool IsInteger() const { return _kind == Kind::Number && _form != NumberForm::Float; }

    // Each is the value of its own kind, and false, 0 or empty for any other kind.
    bool AsBool() const { return _bool; }
    double AsDouble() const { return _number; }
    const std::string &AsString() const { return _string; }
    // The integer, when it is one and fits an int.
    std::optional<int> AsInt() const;

    // Elements of an array or members of an object; 0 for any other kind.
    std::size_t Size() const { return _children.size(); }
    bool Empty() const { return _children.empty(); }
    // The element (or member's value) at `index` < Size().
    const Json &operator[](std::size_t index) const { return _children[index]; }
    // The member's value, or null when the object has no such member (or this is not an object).
    const Json *Find(std::string_view key) const;
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }

    // for (const Json &element : array)
    const Json *begin() const { return _children.data(); }
    const Json *end() const { return _children.data() + _children.size(); }
    // for (const auto &[key, value] : object.Members())
    MemberRange Members() const { return {MemberIterator(*this, 0), MemberIterator(*this, _keys.size())}; }

    // The value as compact JSON text, as a message quotes it: [1,2], "two", 1e+39.
    std::string Text() const;
    // The text cut to at most 40 characters, for messages about values that may be large.
    std::string Describe() const;

private:
    // Turns the parser's events into the tree (in Json.cpp).
    class TreeBuilder;
    friend Result<Json> ParseJson(std::string_view file, std::string_view text);
    enum class NumberForm { Float, Signed, Unsigned };

    void AppendText(std::string &out, std::size_t limit) const;

    Kind _kind = Kind::Null;
    NumberForm _form = NumberForm::Float;
    bool _bool = false;
    // Every number as a double; an integer also keeps its exact value in the field of its form.
    double _number = 0.0;
    std::int64_t _signed = 0;
    std::uint64_t _unsigned = 0;
    std::string _string;
    // An object's member names, parallel to _children; empty for an array.
    std::vector<std::string> _keys;
    std::vector<Json> _children;
};

// Arrays and objects nested deeper than this are refused before the parser sees them: the parser and every reader
// of the tree may go one call deeper per level, and a phone page's stack can be as small as 64 KB.
inline constexpr std::size_t kMaxJsonNesting = 256;

// The tree of a JSON text (comments allowed). A syntax error names the file, the line and column of the offending
// character (both from 1) and what is wrong: "levels/1.json: line 2, column 12: syntax error while parsing ...".
// Nesting deeper than kMaxJsonNesting is an error of the same form.
Result<Json> ParseJson(std::string_view file, std::string_view text);

// Text from a content file as a message quotes it, cut like Describe(): "Gate", "aaaaaaa...".
std::string Quote(std::string_view text);
// A message with every double-quoted text in it cut like Quote(): for messages written by classes' own checks.
std::string ShortenQuotes(std::string_view message);
// A name as a message's object path shows it: at most 40 characters, a longer one cut with "...".
std::string ShortName(std::string_view name);

} // namespace platform
