#pragma once

// Text operations the companion applies to what it reads from transcripts
// and model answers. "Characters" here are user-perceived characters
// (grapheme clusters); every text is UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace brindlecove::TurnText {

// The bytes as UTF-8, each invalid sequence (the maximal ill-formed subpart)
// replaced by U+FFFD, so a window that cuts a character in two is harmless.
std::string decodeReplacing(std::string_view bytes);

// The text without the Unicode white space and line breaks at its two ends.
std::string trimmed(std::string_view text);

// The first / last `count` characters of a valid UTF-8 text (the whole text
// when it is shorter).
std::string firstCharacters(std::string_view text, std::size_t count);
std::string lastCharacters(std::string_view text, std::size_t count);

}  // namespace brindlecove::TurnText
