#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Kernel/Json.h"

namespace brindlecove {

// Writes one JSON document piece by piece to a sink, never holding more than a buffer of it,
// byte for byte as `Json::dump(2, ' ', false, Json::error_handler_t::replace)` writes the same
// tree: two spaces of indent, text as it is (invalid UTF-8 replaced), "[]" and "{}" when empty.
// The caller gives each object's keys in the order a `Json` object keeps them (sorted by byte).
//
//   JsonStream out(sink);
//   out.object().key("ids").array().value("a").value("b").end().end();
//   bool written = out.finish();
class JsonStream {
public:
    // Given each piece of text in order; answers false when it could not take it.
    using Sink = std::function<bool(std::string_view)>;

    explicit JsonStream(Sink sink, std::size_t buffered = 64 * 1024);
    JsonStream(const JsonStream&) = delete;
    JsonStream& operator=(const JsonStream&) = delete;

    JsonStream& object();
    JsonStream& array();
    // Closes the innermost open object or array.
    JsonStream& end();
    // The next member's key, inside an object.
    JsonStream& key(std::string_view name);
    // A whole value (a scalar, or a small object or array made as a `Json`) at this place.
    JsonStream& value(const Json& v);
    // The same for the scalars a document is mostly made of, without making a `Json` of them.
    JsonStream& text(std::string_view v);
    JsonStream& boolean(bool v);
    JsonStream& null();

    // Hands the rest to the sink; false when any piece could not be written.
    bool finish();

private:
    void beforeValue();
    void put(std::string_view text);
    void indent();
    // `v` as a JSON string, escaped as `Json::dump` escapes it.
    void quoted(std::string_view v);

    struct Level {
        bool object = false;
        std::size_t members = 0;
    };
    Sink sink_;
    std::size_t buffered_;
    std::string buffer_;
    std::vector<Level> levels_;
    bool failed_ = false;
};

}  // namespace brindlecove
