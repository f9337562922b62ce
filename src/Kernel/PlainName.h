#pragma once

#include <string_view>

namespace brindlecove {

// True when an id may name a file in one of our folders: not empty, no "/",
// no NUL or other control characters, not "." or "..", not starting with "-".
// Every path built from a session id goes through this one check.
bool isPlainName(std::string_view id) noexcept;

}  // namespace brindlecove
