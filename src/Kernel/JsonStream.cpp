#include "Kernel/JsonStream.h"

#include <algorithm>

namespace brindlecove {

namespace {

std::string compact(const Json& v) {
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

JsonStream::JsonStream(Sink sink, std::size_t buffered) : sink_(std::move(sink)), buffered_(buffered) {
    buffer_.reserve(buffered_);
}

void JsonStream::put(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() < buffered_) return;
    if (!failed_ && !sink_(buffer_)) failed_ = true;
    buffer_.clear();
}

void JsonStream::indent() {
    buffer_.append(2 * levels_.size(), ' ');
}

void JsonStream::beforeValue() {
    // In an object the key has placed the value already.
    if (levels_.empty() || levels_.back().object) return;
    put(levels_.back().members++ ? ",\n" : "\n");
    indent();
}

JsonStream& JsonStream::object() {
    beforeValue();
    put("{");
    levels_.push_back(Level{true, 0});
    return *this;
}

JsonStream& JsonStream::array() {
    beforeValue();
    put("[");
    levels_.push_back(Level{false, 0});
    return *this;
}

JsonStream& JsonStream::end() {
    if (levels_.empty()) return *this;
    const Level closed = levels_.back();
    levels_.pop_back();
    if (closed.members) {
        put("\n");
        indent();
    }
    put(closed.object ? "}" : "]");
    return *this;
}

JsonStream& JsonStream::key(std::string_view name) {
    if (levels_.empty() || !levels_.back().object) return *this;
    put(levels_.back().members++ ? ",\n" : "\n");
    indent();
    quoted(name);
    put(": ");
    return *this;
}

JsonStream& JsonStream::value(const Json& v) {
    beforeValue();
    if (!v.is_structured() || v.empty()) {
        put(compact(v));
        return *this;
    }
    // Every line break of the indented text is the layout's own (text in it is escaped), so
    // the value moves to this depth by indenting each line after the first.
    const std::string text = v.dump(2, ' ', false, Json::error_handler_t::replace);
    const std::string margin = "\n" + std::string(2 * levels_.size(), ' ');
    std::size_t from = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
        put(std::string_view(text).substr(from, at - from));
        put(margin);
        from = at + 1;
    }
    put(std::string_view(text).substr(from));
    return *this;
}

void JsonStream::quoted(std::string_view v) {
    // Printable ASCII but the quote and the backslash is written as it is; anything else (control
    // characters, UTF-8 that may be invalid) goes through the library's own escaping.
    const bool plain = std::all_of(v.begin(), v.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\';
    });
    if (!plain) {
        put(compact(Json(std::string(v))));
        return;
    }
    put("\"");
    put(v);
    put("\"");
}

JsonStream& JsonStream::text(std::string_view v) {
    beforeValue();
    quoted(v);
    return *this;
}

JsonStream& JsonStream::boolean(bool v) {
    beforeValue();
    put(v ? "true" : "false");
    return *this;
}

JsonStream& JsonStream::null() {
    beforeValue();
    put("null");
    return *this;
}

bool JsonStream::finish() {
    if (!buffer_.empty()) {
        if (!failed_ && !sink_(buffer_)) failed_ = true;
        buffer_.clear();
    }
    return !failed_;
}

}  // namespace brindlecove
