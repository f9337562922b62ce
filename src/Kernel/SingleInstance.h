#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brindlecove::SingleInstance {

// The distributed notification a second copy posts before it quits; the
// running copy shows its HUD when it sees it.
const std::string& reveal();

// The first process id in list order that is not `me`: another running copy.
std::optional<std::int32_t> other(const std::vector<std::int32_t>& pids, std::int32_t me) noexcept;

}  // namespace brindlecove::SingleInstance
