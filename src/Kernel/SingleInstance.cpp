/*
 * Names the reveal notification and picks another process id: with pids {7, 9} and `me` 7, `other`
 * gives 9; with {7}, nothing.
 */
#include "Kernel/SingleInstance.h"

namespace brindlecove::SingleInstance {

const std::string& reveal() {
    static const std::string name = "app.brindlecoveapp.reveal";
    return name;
}

std::optional<std::int32_t> other(const std::vector<std::int32_t>& pids, std::int32_t me) noexcept {
    for (std::int32_t pid : pids)
        if (pid != me) return pid;
    return std::nullopt;
}

}  // namespace brindlecove::SingleInstance
