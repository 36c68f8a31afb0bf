#include "platform/content/Json.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

namespace platform {
namespace {

constexpr std::size_t kDescribeLength = 40;

// Line and column, both from 1, of the character at `offset`; an offset at the end names where the text stopped.
std::string LineAndColumn(std::string_view text, std::size_t offset) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Strings and floats are written as the library writes them, so messages quote values exactly as they always have.
// Replacing bad UTF-8 never happens (the parser refuses it) but keeps the writer from ever throwing.
template <typename T> std::string LibraryText(const T &value) {
    return nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Cut(std::string text) {
    if (text.size() > kDescribeLength)
        text = text.substr(0, kDescribeLength - 3) + "...";
    return text;
}

// The offset of the first bracket that opens a container deeper than kMaxJsonNesting, outside strings and
// comments, or npos. The parser reads strings and comments the same way, so it would meet the same bracket.
std::size_t TooDeep(std::string_view text) {
    std::size_t depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\')
                    ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            i = text.find('\n', i);
            if (i == std::string_view::npos)
                return std::string_view::npos;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            i = text.find("*/", i + 2);
            if (i == std::string_view::npos)
                return std::string_view::npos;
            ++i;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonNesting)
                return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::string_view::npos;
}

// The library's messages quote what it read last ("last read: '...'"), which may be a whole 1 MB string.
std::string CutQuotedToken(std::string what) {
    const std::size_t open = what.find('\'');
    const std::size_t close = what.rfind('\'');
    if (open == std::string::npos || close <= open + 1)
        return what;
    const std::string token = what.substr(open + 1, close - open - 1);
    if (token.size() <= kDescribeLength)
        return what;
    return what.substr(0, open + 1) + Cut(token) + what.substr(close);
}

} // namespace

// Builds the tree from the parser's events; an object member given twice keeps its first place and its last value.
class Json::TreeBuilder {
public:
    using Library = nlohmann::json;

    Json root;
    std::string fault;

    TreeBuilder(std::string_view file, std::string_view text) : _file(file), _text(text) {}

    bool null() {
        Place(Json());
        return true;
    }
    bool boolean(bool value) {
        Json json;
        json._kind = Json::Kind::Bool;
        json._bool = value;
        Place(std::move(json));
        return true;
    }
    bool number_integer(Library::number_integer_t value) {
        Json json = Number(static_cast<double>(value), Json::NumberForm::Signed);
        json._signed = value;
        Place(std::move(json));
        return true;
    }
    bool number_unsigned(Library::number_unsigned_t value) {
        Json json = Number(static_cast<double>(value), Json::NumberForm::Unsigned);
        json._unsigned = value;
        Place(std::move(json));
        return true;
    }
    bool number_float(Library::number_float_t value, const Library::string_t &) {
        Place(Number(value, Json::NumberForm::Float));
        return true;
    }
    bool string(Library::string_t &value) {
        Json json;
        json._kind = Json::Kind::String;
        json._string = std::move(value);
        Place(std::move(json));
        return true;
    }
    // JSON text has no binary values; the parser never calls this.
    bool binary(Library::binary_t &) { return true; }
    bool start_object(std::size_t) { return Open(Json::Kind::Object); }
    bool key(Library::string_t &name) {
        Json &object = *_open.back();
        for (std::size_t i = 0; i < object._keys.size(); ++i)
            if (object._keys[i] == name) {
                _slot = i;
                return true;
            }
        _slot = object._keys.size();
        object._keys.push_back(std::move(name));
        object._children.emplace_back();
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(Json::Kind::Array); }
    bool end_array() { return Close(); }

    bool parse_error(std::size_t byte, const std::string &, const nlohmann::detail::exception &error) {
        std::string what = error.what();
        if (dynamic_cast<const nlohmann::detail::parse_error *>(&error)) {
            // The library's message starts with its own prefix; keep the part that says what is wrong. Its byte
            // counts the characters read, the offending one included.
            const auto start = what.find("syntax error");
            if (start != std::string::npos)
                what = what.substr(start);
            fault =
                std::string(_file) + ": " + LineAndColumn(_text, byte > 0 ? byte - 1 : 0) + ": " + CutQuotedToken(what);
        } else {
            fault = std::string(_file) + ": " + CutQuotedToken(what);
        }
        return false;
    }

private:
    static Json Number(double value, Json::NumberForm form) {
        Json json;
        json._kind = Json::Kind::Number;
        json._form = form;
        json._number = value;
        return json;
    }

    // Where the value goes: the root, the end of the open array, or the slot of the open object's last key.
    Json &Place(Json value) {
        if (_open.empty()) {
            root = std::move(value);
            return root;
        }
        Json &parent = *_open.back();
        if (parent.IsArray()) {
            parent._children.push_back(std::move(value));
            return parent._children.back();
        }
        parent._children[_slot] = std::move(value);
        return parent._children[_slot];
    }

    bool Open(Json::Kind kind) {
        Json container;
        container._kind = kind;
        // Only the innermost open container grows, so the pointers to the outer ones stay valid.
        _open.push_back(&Place(std::move(container)));
        return true;
    }

    bool Close() {
        _open.pop_back();
        return true;
    }

    std::string_view _file;
    std::string_view _text;
    std::vector<Json *> _open;
    std::size_t _slot = 0;
};

Json::~Json() {
    // Taken apart with a stack of its own: a hostile file nested thousands deep must not overflow the call stack.
    if (_children.empty())
        return;
    std::vector<Json> pending = std::move(_children);
    while (!pending.empty()) {
        Json last = std::move(pending.back());
        pending.pop_back();
        for (Json &child : last._children)
            pending.push_back(std::move(child));
        last._children.clear();
    }
}

Json &Json::operator=(Json &&other) noexcept {
    Json incoming(std::move(other));
    std::swap(_kind, incoming._kind);
    std::swap(_form, incoming._form);
    std::swap(_bool, incoming._bool);
    std::swap(_number, incoming._number);
    std::swap(_signed, incoming._signed);
    std::swap(_unsigned, incoming._unsigned);
    _string.swap(incoming._string);
    _keys.swap(incoming._keys);
    _children.swap(incoming._children);
    // `incoming` now holds the old value, and its destructor takes it apart.
    return *this;
}

std::optional<int> Json::AsInt() const {
    if (_kind != Kind::Number)
        return std::nullopt;
    if (_form == NumberForm::Signed && _signed >= std::numeric_limits<int>::min() &&
        _signed <= std::numeric_limits<int>::max())
        return static_cast<int>(_signed);
    if (_form == NumberForm::Unsigned && _unsigned <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        return static_cast<int>(_unsigned);
    return std::nullopt;
}

const Json *Json::Find(std::string_view key) const {
    for (std::size_t i = 0; i < _keys.size(); ++i)
        if (_keys[i] == key)
            return &_children[i];
    return nullptr;
}

std::string Json::Text() const {
    std::string text;
    AppendText(text, std::numeric_limits<std::size_t>::max());
    return text;
}

std::string Json::Describe() const {
    std::string text;
    AppendText(text, kDescribeLength);
    return Cut(std::move(text));
}

std::string Quote(std::string_view text) {
    // A few characters more than are shown, so that the cut falls where a short text would be cut.
    return Cut(LibraryText(std::string(text.substr(0, kDescribeLength * 2))));
}

std::string ShortenQuotes(std::string_view message) {
    std::string out;
    std::size_t at = 0;
    while (at < message.size()) {
        const std::size_t open = message.find('"', at);
        const std::size_t close = open == std::string_view::npos ? open : message.find('"', open + 1);
        if (close == std::string_view::npos) {
            out += message.substr(at);
            break;
        }
        out += message.substr(at, open - at);
        const std::string_view quoted = message.substr(open, close - open + 1);
        out += Cut(std::string(quoted.substr(0, kDescribeLength + 1)));
        at = close + 1;
    }
    return out;
}

std::string ShortName(std::string_view name) {
    return Cut(std::string(name.substr(0, kDescribeLength * 2)));
}

// Stops once the text is longer than `limit`: a description needs only its first characters.
void Json::AppendText(std::string &out, std::size_t limit) const {
    switch (_kind) {
    case Kind::Null:
        out += "null";
        return;
    case Kind::Bool:
        out += _bool ? "true" : "false";
        return;
    case Kind::Number:
        if (_form == NumberForm::Signed)
            out += std::to_string(_signed);
        else if (_form == NumberForm::Unsigned)
            out += std::to_string(_unsigned);
        else
            out += LibraryText(_number);
        return;
    case Kind::String:
        out += LibraryText(_string);
        return;
    case Kind::Array:
    case Kind::Object:
        break;
    }
    out += IsArray() ? '[' : '{';
    for (std::size_t i = 0; i < _children.size() && out.size() <= limit; ++i) {
        if (i > 0)
            out += ',';
        if (IsObject())
            out += LibraryText(_keys[i]) + ':';
        _children[i].AppendText(out, limit);
    }
    out += IsArray() ? ']' : '}';
}

Result<Json> ParseJson(std::string_view file, std::string_view text) {
    if (const std::size_t deep = TooDeep(text); deep != std::string_view::npos)
        return Error{std::string(file) + ": " + LineAndColumn(text, deep) + ": arrays and objects nested deeper than " +
                     std::to_string(kMaxJsonNesting)};
    Json::TreeBuilder builder(file, text);
    try {
        const bool parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                                      nlohmann::json::input_format_t::json, true, true);
        if (!parsed)
            return Error{builder.fault};
    } catch (const std::exception &e) {
        return Error{std::string(file) + ": " + CutQuotedToken(e.what())};
    }
    return std::move(builder.root);
}

} // namespace platform
