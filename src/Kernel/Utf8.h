#pragma once

// Text from outside (files the agents' hook writes, transcripts, replies of
// other programs) may hold bytes that are not UTF-8: a title cut in the middle
// of a character, say. Such text is repaired, never refused.

#include <string>
#include <string_view>

namespace brindlecove {

// The bytes as UTF-8, each invalid sequence (the maximal ill-formed subpart)
// replaced by U+FFFD; valid text comes back unchanged.
std::string replaceInvalidUtf8(std::string_view bytes);

}  // namespace brindlecove
