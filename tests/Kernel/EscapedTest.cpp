/*
 * Checks that an exception caught at a `BC_ESCAPED` site is reported on stderr once per site, with
 * its place and message, and that the place is shortened to a path inside the source tree.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Kernel/Escaped.h"

namespace brindlecove {
namespace {

void failsAtOneSite(const char* what) {
    try {
        throw std::out_of_range(what);
    } catch (...) {
        BC_ESCAPED();
    }
}

void failsAtAnother() {
    try {
        // An int has no `what()`, so this site must report an unknown exception.
        throw 42;
    } catch (...) {
        BC_ESCAPED();
    }
}

TEST(Escaped, EachCatchSiteTellsItsFirstExceptionOnceWithItsPlaceAndWhat) {
    ::testing::internal::CaptureStderr();
    failsAtOneSite("first");
    // Same catch site as the call before, so this message must not appear.
    failsAtOneSite("second");
    failsAtAnother();
    failsAtAnother();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("brindlecove: an exception escaped "), std::string::npos) << said;
    EXPECT_NE(said.find("EscapedTest.cpp:"), std::string::npos) << said;
    EXPECT_NE(said.find(": first\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("second"), std::string::npos) << said;
    EXPECT_NE(said.find(": unknown exception\n"), std::string::npos) << said;
    std::size_t lines = 0;
    for (char c : said) lines += c == '\n';
    // Four exceptions at two sites leave two lines.
    EXPECT_EQ(lines, 2u) << said;
}

TEST(Escaped, TheSiteIsWrittenFromTheSourceFolder) {
    // Of the two `src` folders in the path the later one starts the result; a path without any
    // comes back whole.
    EXPECT_STREQ(escapedSite("/home/me/src/brindlecove/src/Kernel/Json.cpp:12"), "src/Kernel/Json.cpp:12");
    EXPECT_STREQ(escapedSite("Json.cpp:12"), "Json.cpp:12");
}

}  // namespace
}  // namespace brindlecove
