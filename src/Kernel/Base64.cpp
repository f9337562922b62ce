/*
 * Converts between bytes and padded Base64 by packing three bytes into a 24-bit number and cutting
 * it into four 6-bit indexes, or the reverse. decode accepts only the text that encode would
 * produce for the same bytes.
 */
#include "Kernel/Base64.h"

#include <array>

namespace brindlecove::base64 {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valueOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The unsigned casts keep a byte of 0x80 or more from being sign-extended over its
        // neighbours. "Man" gives 0x4D616E, cut into 19, 22, 5 and 46: "TWFu".
        unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                     (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    std::size_t rest = bytes.size() - i;
    // One byte fills two characters, the second padded with four zero bits: "M" gives 19 and 16,
    // so "TQ==".
    if (rest == 1) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                     (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> decode(std::string_view text) {
    // Empty text passes and decodes to an empty string, not to nullopt.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        std::array<int, 4> v{};
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + k];
            if (c == '=') {
                // Padding may stand only in the last two places of the final group.
                if (!last || k < 2) return std::nullopt;
                v[k] = 0;
                ++pad;
            } else {
                // A character after padding is refused, as in "TQ=x".
                if (pad > 0) return std::nullopt;
                v[k] = valueOf(c);
                if (v[k] < 0) return std::nullopt;
            }
        }
        // "TR==" gives 0x4D1000; its low 16 bits are not zero, so it is refused, while "TQ=="
        // gives 0x4D0000 and passes.
        unsigned n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        // Unused bits must be zero in a canonical encoding.
        if (pad == 2 && (n & 0xFFFF) != 0) return std::nullopt;
        if (pad == 1 && (n & 0xFF) != 0) return std::nullopt;
        out += static_cast<char>((n >> 16) & 0xFF);
        if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
        if (pad < 1) out += static_cast<char>(n & 0xFF);
    }
    return out;
}

}  // namespace brindlecove::base64
