#include "Core/CanonicalText.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace brindlecove {
namespace {

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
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

}  // namespace

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Texts of plain ASCII are already normalised: different bytes, different texts.
    if (isAscii(a) && isAscii(b)) return false;
    // Replacement characters would make different broken texts look alike.
    if (!isValidUtf8(a) || !isValidUtf8(b)) return false;

    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || nfd == nullptr) return false;
    auto ua = icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())));
    auto ub = icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), static_cast<int32_t>(b.size())));
    icu::UnicodeString na = nfd->normalize(ua, status);
    icu::UnicodeString nb = nfd->normalize(ub, status);
    if (U_FAILURE(status)) return false;
    return na == nb;
}

}  // namespace brindlecove
