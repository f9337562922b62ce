/*
 * Builds script source and reads replies back. Values become literals, lists or numbers,
 * ScriptLines joins lines into a script, and the splitting and parsing functions take a reply
 * apart. The pieces returned by splitting and trimming are views into the caller's text, which has
 * to outlive them. `runForWindow` ties both ends together: it runs a finished script and passes
 * the reply through `windowFromAnswer`, which trims it and parses it as an integer.
 */
#include "TerminalAdapter/ScriptText.h"

#include <charconv>
#include <system_error>

#include "TerminalAdapter/AppleScript.h"

namespace brindlecove {

std::string scriptLiteral(std::string_view text) {
    // Doubling each backslash and then escaping each quote, in one pass: a
    // backslash added before a quote is never doubled.
    std::string out;
    // Counts the two outer quotes; each escaped character takes one byte more, and the string
    // grows for those.
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string scriptList(const std::vector<std::string>& texts) {
    std::string out = "{";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ", ";
        out += scriptLiteral(texts[i]);
    }
    out += '}';
    return out;
}

std::string scriptInteger(std::int64_t value) {
    return std::to_string(value);
}

std::string scriptSeconds(double seconds) {
    char buffer[64];
    // to_chars ignores the locale, so the decimal separator is a point whatever the user's
    // settings.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, seconds);
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

ScriptLines& ScriptLines::add(std::string_view line) {
    lines_.emplace_back(line);
    return *this;
}

ScriptLines& ScriptLines::lines(std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines) lines_.emplace_back(line);
    return *this;
}

ScriptLines& ScriptLines::block(const ScriptLines& other) {
    lines_.insert(lines_.end(), other.lines_.begin(), other.lines_.end());
    return *this;
}

std::string ScriptLines::text() const {
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) out += '\n';
        out += lines_[i];
    }
    return out;
}

std::vector<std::string_view> splitAtMost(std::string_view text, char separator, std::size_t limit) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // Stops one piece short of the limit, so that the rest, separators included, becomes the last
    // piece: "a,b,c" with a limit of 2 gives "a" and "b,c". A limit of 0 or 1 gives the whole text
    // as one piece.
    while (pieces.size() + 1 < limit) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) break;
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    // Added even when nothing is left: "a," gives "a" and an empty piece, and an empty text gives
    // one empty piece.
    pieces.push_back(text.substr(start));
    return pieces;
}

std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char separator) {
    // npos is the largest size, so the limit is not reached in practice.
    return splitAtMost(text, separator, std::string_view::npos);
}

std::vector<std::string_view> splitDroppingEmpty(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (std::string_view piece : splitKeepingEmpty(text, separator)) {
        if (!piece.empty()) pieces.push_back(piece);
    }
    return pieces;
}

std::optional<std::int64_t> parseScriptInteger(std::string_view text) noexcept {
    // from_chars reads a minus sign itself but not a plus sign; one sign at most.
    std::string_view digits = text;
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        digits = text;
    } else if (!text.empty() && text.front() == '-') {
        digits = text.substr(1);
    }
    // Needs a digit right after the sign; without this test "+-5" would lose its plus above and
    // then be read as -5.
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
    std::int64_t value = 0;
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(text.data(), last, value);
    // Refuses a value outside 64 bits as well as trailing text: "12px" stops at the "p", before
    // the end.
    if (ec != std::errc() || end != last) return std::nullopt;
    return value;
}

std::string_view trimmedAnswer(std::string_view text) noexcept {
    constexpr std::string_view kSpace = " \t\n\r\v\f";
    std::size_t first = text.find_first_not_of(kSpace);
    // A text of nothing but white space gives an empty view, which `parseScriptInteger` refuses.
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

std::optional<std::int64_t> windowFromAnswer(const std::optional<std::string>& answer) noexcept {
    if (!answer) return std::nullopt;
    return parseScriptInteger(trimmedAnswer(*answer));
}

std::optional<std::int64_t> runForWindow(ScriptRunner& runner,
                                         const std::optional<std::string>& script) noexcept {
    if (!script) return std::nullopt;
    return windowFromAnswer(runner.run(*script));
}

}  // namespace brindlecove
