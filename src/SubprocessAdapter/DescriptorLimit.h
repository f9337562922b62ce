#pragma once

// The soft limit on open descriptors. The program raises its own to the hard limit at start,
// so that one pidfd per live session and the files it reads never run it out; every child it
// starts gets back the soft limit the program was given, since many programs close every
// descriptor up to their limit or keep descriptors in `select()` sets.

#include <cstdint>
#include <optional>

namespace brindlecove::descriptorLimit {

// Raises this process's soft limit to its hard limit and keeps the soft limit it had, for the
// children. Called once, at the program's entry, before any thread starts. False when the
// limits cannot be read or changed (the program then runs with the limit it was given).
bool raise() noexcept;

// The soft limit the program was given, when `raise` ran and changed it; none otherwise
// (children then inherit this process's own limit).
std::optional<std::uint64_t> given() noexcept;

}  // namespace brindlecove::descriptorLimit
