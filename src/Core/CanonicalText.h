#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindlecove {

// Unicode text equality: canonically equivalent texts are equal ("e" + U+0301 equals U+00E9).
// Byte-equal texts are equal at once; texts that are not valid UTF-8 compare by bytes.
bool canonicallyEqual(std::string_view a, std::string_view b);

// A key that two texts share exactly when they are canonically equal, for hashing and ordering:
// plain ASCII is its own key, other valid UTF-8 its decomposed (NFD) form, and anything else its
// bytes behind a marker byte that no valid UTF-8 holds.
std::string canonicalKey(std::string_view text);

// Whether the text is its own canonical key (plain ASCII): a lookup can then use it as it is.
bool isOwnCanonicalKey(std::string_view text);

// Finds the text in a container keyed by canonical keys, making a key only when the text is not its own.
template <class Container>
auto findCanonical(const Container& keyed, const std::string& text) {
    return isOwnCanonicalKey(text) ? keyed.find(text) : keyed.find(canonicalKey(text));
}

inline bool canonicallyEqual(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return !a && !b;
    return canonicallyEqual(std::string_view(*a), std::string_view(*b));
}

inline bool canonicallyEqual(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!canonicallyEqual(std::string_view(a[i]), std::string_view(b[i]))) return false;
    return true;
}

}  // namespace brindlecove
