#include "Core/CanonicalText.h"

#include <cstdint>
#include <cstring>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace brindlecove {
namespace {

bool isAscii(std::string_view s) {
    // Eight bytes at a time: any byte with its top bit set is not ASCII.
    std::uint64_t any = 0;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        any |= word;
    }
    for (; i < s.size(); ++i) any |= static_cast<unsigned char>(s[i]);
    return (any & 0x8080808080808080ULL) == 0;
}

bool isValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    int32_t length = static_cast<int32_t>(s.size());
    if (static_cast<std::size_t>(length) != s.size()) return false;
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(p, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

const icu::Normalizer2* decomposer() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    return U_FAILURE(status) ? nullptr : nfd;
}

}  // namespace

bool isOwnCanonicalKey(std::string_view text) {
    return isAscii(text);
}

std::string canonicalKey(std::string_view text) {
    if (isAscii(text)) return std::string(text);
    // Compared by bytes alone, as canonicallyEqual does: a marker keeps them apart from real texts.
    auto byBytes = [&](char marker) { return std::string(1, marker).append(text); };
    if (!isValidUtf8(text)) return byBytes('\xFF');
    const icu::Normalizer2* nfd = decomposer();
    if (nfd == nullptr) return byBytes('\xFE');
    UErrorCode status = U_ZERO_ERROR;
    auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString normal = nfd->normalize(u, status);
    if (U_FAILURE(status)) return byBytes('\xFE');
    std::string key;
    normal.toUTF8String(key);
    return key;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Texts of plain ASCII are already normalised: different bytes, different texts.
    if (isAscii(a) && isAscii(b)) return false;
    // Replacement characters would make different broken texts look alike.
    if (!isValidUtf8(a) || !isValidUtf8(b)) return false;

    const icu::Normalizer2* nfd = decomposer();
    if (nfd == nullptr) return false;
    UErrorCode status = U_ZERO_ERROR;
    auto ua = icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())));
    auto ub = icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), static_cast<int32_t>(b.size())));
    icu::UnicodeString na = nfd->normalize(ua, status);
    icu::UnicodeString nb = nfd->normalize(ub, status);
    if (U_FAILURE(status)) return false;
    return na == nb;
}

}  // namespace brindlecove
