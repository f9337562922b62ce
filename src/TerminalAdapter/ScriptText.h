#pragma once

// Building blocks of the AppleScript texts the terminal hosts send. Every
// value that comes from outside the program (ttys, command lines, session
// ids) enters a script only through `scriptLiteral`, so it can never end the
// string it sits in and change what the script does; apart from literals,
// only integers and the tab-open delay are inserted.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindlecove {

class ScriptRunner;

// X as an AppleScript text literal: backslashes doubled, then a backslash
// before each double quote, wrapped in double quotes.
std::string scriptLiteral(std::string_view text);

// The literals of the texts, joined by ", " inside braces: an AppleScript list
// ("{}" when empty).
std::string scriptList(const std::vector<std::string>& texts);

// An integer in decimal, with a leading minus sign when negative.
std::string scriptInteger(std::int64_t value);

// A number of seconds in its shortest decimal form ("0.4").
std::string scriptSeconds(double seconds);

// A script under construction: lines joined by single line feeds, no line
// feed after the last.
class ScriptLines {
public:
    ScriptLines() = default;
    ScriptLines(std::initializer_list<std::string_view> lines) { this->lines(lines); }

    ScriptLines& add(std::string_view line);
    ScriptLines& lines(std::initializer_list<std::string_view> lines);
    ScriptLines& block(const ScriptLines& other);

    bool empty() const noexcept { return lines_.empty(); }
    std::string text() const;

private:
    std::vector<std::string> lines_;
};

// Pieces of `text` split at `separator`, empty pieces kept.
std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char separator);
// As above, but at most `limit` pieces: the last one holds the rest whole.
std::vector<std::string_view> splitAtMost(std::string_view text, char separator, std::size_t limit);
// Pieces of `text` split at `separator`, empty pieces dropped.
std::vector<std::string_view> splitDroppingEmpty(std::string_view text, char separator);

// A decimal integer with an optional sign and nothing else around it.
std::optional<std::int64_t> parseScriptInteger(std::string_view text) noexcept;
// White space and line feeds trimmed from both ends.
std::string_view trimmedAnswer(std::string_view text) noexcept;
// The window id an open script answers: trimmed, then a decimal integer;
// nothing for no answer or any other text.
std::optional<std::int64_t> windowFromAnswer(const std::optional<std::string>& answer) noexcept;
// Runs an open script and reads its answer; no script (no command lines), a
// failed run or an answer that is no integer: nothing.
std::optional<std::int64_t> runForWindow(ScriptRunner& runner,
                                         const std::optional<std::string>& script) noexcept;

}  // namespace brindlecove
