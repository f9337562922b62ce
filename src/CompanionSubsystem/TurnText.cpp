#include "CompanionSubsystem/TurnText.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

namespace brindlecove::TurnText {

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

// Decodes one code point at `i` of valid UTF-8.
UChar32 codePointAt(std::string_view text, std::size_t& i) {
    UChar32 c = 0;
    U8_NEXT_OR_FFFD(reinterpret_cast<const uint8_t*>(text.data()), i, text.size(), c);
    return c;
}

struct BreakScan {
    UText* text = nullptr;
    std::unique_ptr<icu::BreakIterator> iterator;

    explicit BreakScan(std::string_view s) {
        UErrorCode status = U_ZERO_ERROR;
        text = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
        if (U_FAILURE(status)) {
            text = nullptr;
            return;
        }
        iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !iterator) {
            iterator.reset();
            return;
        }
        iterator->setText(text, status);
        if (U_FAILURE(status)) iterator.reset();
    }
    ~BreakScan() {
        iterator.reset();
        if (text) utext_close(text);
    }
    BreakScan(const BreakScan&) = delete;
    BreakScan& operator=(const BreakScan&) = delete;
};

}  // namespace

std::string decodeReplacing(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        Lead lead = leadOf(b);
        if (lead.length == 0) {
            out.append(kReplacement);
            ++i;
            continue;
        }
        // Take as many bytes as continue the sequence validly; a shortfall is
        // one replacement for the bytes taken so far.
        std::size_t taken = 1;
        while (taken < static_cast<std::size_t>(lead.length) && i + taken < n) {
            auto c = static_cast<unsigned char>(bytes[i + taken]);
            bool fits = taken == 1 ? (c >= lead.low && c <= lead.high) : isContinuation(c);
            if (!fits) break;
            ++taken;
        }
        if (taken == static_cast<std::size_t>(lead.length))
            out.append(bytes.substr(i, taken));
        else
            out.append(kReplacement);
        i += taken;
    }
    return out;
}

std::string trimmed(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next = start;
        if (!u_isUWhiteSpace(codePointAt(text, next))) break;
        start = next;
    }
    std::size_t end = text.size();
    while (end > start) {
        std::size_t back = end - 1;
        while (back > start && isContinuation(static_cast<unsigned char>(text[back]))) --back;
        std::size_t probe = back;
        if (!u_isUWhiteSpace(codePointAt(text, probe))) break;
        end = back;
    }
    return std::string(text.substr(start, end - start));
}

std::string firstCharacters(std::string_view text, std::size_t count) {
    // Every character takes at least one byte.
    if (text.size() <= count) return std::string(text);
    BreakScan scan(text);
    if (!scan.iterator) return std::string(text);
    int32_t at = scan.iterator->first();
    for (std::size_t k = 0; k < count; ++k) {
        int32_t next = scan.iterator->next();
        if (next == icu::BreakIterator::DONE) return std::string(text);
        at = next;
    }
    return std::string(text.substr(0, static_cast<std::size_t>(at)));
}

std::string lastCharacters(std::string_view text, std::size_t count) {
    if (text.size() <= count) return std::string(text);
    BreakScan scan(text);
    if (!scan.iterator) return std::string(text);
    int32_t at = scan.iterator->last();
    for (std::size_t k = 0; k < count; ++k) {
        int32_t previous = scan.iterator->previous();
        if (previous == icu::BreakIterator::DONE) return std::string(text);
        at = previous;
    }
    return std::string(text.substr(static_cast<std::size_t>(at)));
}

}  // namespace brindlecove::TurnText
