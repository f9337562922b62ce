#pragma once

#include <string>

namespace brindlecove {

// One terminal tab from a tab scan; matched to sessions by tty.
struct Tab {
    std::string tty;
    std::string title;

    bool operator==(const Tab&) const = default;
};

}  // namespace brindlecove
