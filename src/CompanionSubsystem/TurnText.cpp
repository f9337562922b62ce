/*
 * Trims and shortens UTF-8 text without splitting a character. `trimmed` walks code points from
 * both ends, while the two cutting functions step an ICU character iterator from one end.
 * Positions are byte offsets into the input, so each result is a plain `substr`. The input should
 * be valid UTF-8, which `decodeReplacing` provides.
 */
#include "CompanionSubsystem/TurnText.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

#include "Kernel/Utf8.h"

namespace brindlecove::TurnText {

namespace {

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Decodes one code point at `i` of valid UTF-8.
UChar32 codePointAt(std::string_view text, std::size_t& i) {
    UChar32 c = 0;
    // The macro moves `i` past the code point it reads, so callers pass a copy of their position
    // and must keep it below the size.
    U8_NEXT_OR_FFFD(reinterpret_cast<const uint8_t*>(text.data()), i, text.size(), c);
    return c;
}

// Holds an ICU text over the caller's bytes, which must outlive the scan, and an iterator over it.
// A null `iterator` tells that some step of the setup failed.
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
    return replaceInvalidUtf8(bytes);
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
        // Steps back from the last byte to the lead byte of its code point. For "a" and a no-break
        // space (61 C2 A0), `back` goes from 2 to 1, the space is dropped and `end` becomes 1.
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
    // Without an iterator the whole text is returned, so the limit isn't kept in that case.
    if (!scan.iterator) return std::string(text);
    int32_t at = scan.iterator->first();
    for (std::size_t k = 0; k < count; ++k) {
        int32_t next = scan.iterator->next();
        // More bytes than `count` can still be fewer characters: "ééé" has 6 bytes, so a count of
        // 4 gets here and returns it whole.
        if (next == icu::BreakIterator::DONE) return std::string(text);
        at = next;
    }
    return std::string(text.substr(0, static_cast<std::size_t>(at)));
}

std::string lastCharacters(std::string_view text, std::size_t count) {
    if (text.size() <= count) return std::string(text);
    BreakScan scan(text);
    if (!scan.iterator) return std::string(text);
    // Starts at the end and steps back: for "ééé" and a count of 2, `at` goes 6, 4, 2, and the
    // last two characters remain.
    int32_t at = scan.iterator->last();
    for (std::size_t k = 0; k < count; ++k) {
        int32_t previous = scan.iterator->previous();
        if (previous == icu::BreakIterator::DONE) return std::string(text);
        at = previous;
    }
    return std::string(text.substr(static_cast<std::size_t>(at)));
}

}  // namespace brindlecove::TurnText
