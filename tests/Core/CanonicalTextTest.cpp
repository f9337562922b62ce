#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Core/CanonicalText.h"

namespace brindlecove {
namespace {

// Texts that are alike, alike only canonically, alike only to a careless comparison, or broken.
const std::vector<std::string> kTexts = {
    "",
    "K",
    "k",
    "\xE2\x84\xAA",  // KELVIN SIGN: canonically the plain letter K
    "caf\xC3\xA9",   // composed e-acute
    "cafe\xCC\x81",  // e + combining acute
    "cafe",
    "\xC3\x85",      // A with ring, composed
    "A\xCC\x8A",     // A + combining ring
    "\xE2\x84\xAB",  // ANGSTROM SIGN
    "x\xFF",         // broken UTF-8
    "x\xFE",
    "\xFF" "x\xFF",  // what a careless marker for the broken text above would look like
    "\xC3",          // a cut-off sequence
    "\xEF\xBF\xBD",  // the replacement character itself
    "00000000-0000-4000-8000-000000000001",
    // Longer texts, the odd letter inside the first eight bytes, at the eighth or past them.
    "abcdefghK",
    "abcdefgh\xE2\x84\xAA",
    "Kabcdefghijklmnop",
    "\xE2\x84\xAA" "abcdefghijklmnop",
    "abcdefgK",
    "abcdefg\xE2\x84\xAA",
};

bool same(std::string_view a, std::string_view b) {
    return canonicallyEqual(a, b);
}

TEST(CanonicalTextTest, KeysAgreeWithEqualityForEveryPair) {
    for (const std::string& a : kTexts) {
        for (const std::string& b : kTexts) {
            EXPECT_EQ(canonicalKey(a) == canonicalKey(b), same(a, b))
                << testing::PrintToString(a) << " vs " << testing::PrintToString(b);
        }
    }
}

TEST(CanonicalTextTest, EqualityTakesCanonicalFormsAndKeepsBrokenTextsApart) {
    EXPECT_TRUE(same("caf\xC3\xA9", "cafe\xCC\x81"));
    EXPECT_TRUE(same("K", "\xE2\x84\xAA"));
    EXPECT_TRUE(same("\xC3\x85", "\xE2\x84\xAB"));
    EXPECT_FALSE(same("K", "k"));
    EXPECT_FALSE(same("x\xFF", "x\xFE"));
    EXPECT_FALSE(same("\xC3", "\xEF\xBF\xBD"));
    EXPECT_TRUE(same("x\xFF", "x\xFF"));
    EXPECT_TRUE(same("abcdefgh\xE2\x84\xAA", "abcdefghK"));
    EXPECT_FALSE(same("abcdefgh\xFF", "abcdefgh\xFE"));
    EXPECT_EQ(canonicalKey("plain"), "plain");
    EXPECT_TRUE(isOwnCanonicalKey("00000000-0000-4000-8000-000000000001"));
    EXPECT_FALSE(isOwnCanonicalKey("0000000000000000\xC3\xA9"));
    EXPECT_FALSE(isOwnCanonicalKey("\xC3\xA9" "0000000000000000"));
}

}  // namespace
}  // namespace brindlecove
