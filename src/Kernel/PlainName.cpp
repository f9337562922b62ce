/*
 * Tests an id as one path component; `unsigned char` keeps UTF-8 bytes from comparing below 0x20.
 */
#include "Kernel/PlainName.h"

namespace brindlecove {

bool isPlainName(std::string_view id) noexcept {
    if (id.empty() || id == "." || id == ".." || id.front() == '-') return false;
    for (unsigned char c : id) {
        if (c == '/' || c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

}  // namespace brindlecove
