#include "Kernel/Utf8.h"

namespace brindlecove {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// The length of the sequence a lead byte starts and the range its second byte
// must lie in; length 0 for a byte that can never start a sequence.
struct Lead {
    int length;
    unsigned char low;
    unsigned char high;
};

Lead leadOf(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// The length of the valid sequence at `i`, or of the ill-formed part to replace
// there (negated); ASCII is 1.
int sequenceAt(std::string_view bytes, std::size_t i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) return 1;
    Lead lead = leadOf(b);
    if (lead.length == 0) return -1;
    // Take as many bytes as continue the sequence validly; a shortfall is one
    // replacement for the bytes taken so far.
    int taken = 1;
    while (taken < lead.length && i + static_cast<std::size_t>(taken) < bytes.size()) {
        auto c = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(taken)]);
        bool fits = taken == 1 ? (c >= lead.low && c <= lead.high) : isContinuation(c);
        if (!fits) break;
        ++taken;
    }
    return taken == lead.length ? taken : -taken;
}

}  // namespace

std::string replaceInvalidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        int n = sequenceAt(bytes, i);
        if (n > 0) {
            out.append(bytes.substr(i, static_cast<std::size_t>(n)));
            i += static_cast<std::size_t>(n);
        } else {
            out.append(kReplacement);
            i += static_cast<std::size_t>(-n);
        }
    }
    return out;
}

}  // namespace brindlecove
