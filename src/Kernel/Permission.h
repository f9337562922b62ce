#pragma once

namespace brindlecove {

// The user's automation consent for one application (a terminal or System
// Events). Not JSON-coded: where it is kept, the terminal adapter writes its
// own words for it.
enum class Permission { notAsked, allowed, denied };

}  // namespace brindlecove
