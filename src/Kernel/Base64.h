#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brindlecove::base64 {

// Standard alphabet, padded.
std::string encode(std::string_view bytes);
// Strict: only the standard alphabet, correct padding, length a multiple of 4.
std::optional<std::string> decode(std::string_view text);

}  // namespace brindlecove::base64
