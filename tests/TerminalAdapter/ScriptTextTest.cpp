/*
 * Checks the helpers that turn C++ values into AppleScript source and turn a script's answer back
 * into a window id. One half covers writing: quoting strings, printing lists and numbers, and
 * joining lines into a script. The other half covers reading: splitting a reply into pieces and
 * parsing a signed decimal id. The tests are pure text in, text out, so they share no state and
 * can run in any order.
 */
#include "TerminalAdapter/ScriptText.h"

#include <gtest/gtest.h>

#include <limits>

namespace brindlecove {
namespace {

// Escaping quotes first would go wrong on the two characters \" in the table: they would become
// \\" and then, with backslashes doubled, \\\\", whose last quote is bare and ends the literal
// early.
TEST(ScriptLiteral, EscapesBackslashesBeforeQuotes) {
    struct Case {
        std::string text;
        std::string literal;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"/dev/ttys003", R"("/dev/ttys003")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(a\b)", R"("a\\b")"},
        // A backslash already before a quote: doubled first, then the quote escaped.
        {R"(\")", R"("\\\"")"},
        // A value trying to close the literal and add a statement stays one literal.
        {R"(x" & (do shell script "rm -rf ~") & ")", R"("x\" & (do shell script \"rm -rf ~\") & \"")"},
        {"two\nlines", "\"two\nlines\""},
    };
    for (const Case& c : cases) EXPECT_EQ(scriptLiteral(c.text), c.literal) << c.text;
}

TEST(ScriptLiteral, ListsAndNumbers) {
    EXPECT_EQ(scriptList({}), "{}");
    EXPECT_EQ(scriptList({"/dev/ttys001", R"(q")"}), R"({"/dev/ttys001", "q\""})");
    EXPECT_EQ(scriptInteger(0), "0");
    EXPECT_EQ(scriptInteger(-42), "-42");
    // The minimum has no positive counterpart in 64 bits, so printing a minus sign and then the
    // negated value would overflow here.
    EXPECT_EQ(scriptInteger(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(scriptSeconds(0.4), "0.4");
}

TEST(ScriptLines, JoinsWithoutFinalLineFeed) {
    EXPECT_EQ(ScriptLines{}.text(), "");
    // An empty line still counts as a line, hence the two line feeds in a row between a and b.
    EXPECT_EQ((ScriptLines{"a", "", "b"}.text()), "a\n\nb");
    ScriptLines inner{"x", "y"};
    EXPECT_EQ(ScriptLines{"a"}.block(inner).add("z").text(), "a\nx\ny\nz");
}

TEST(ScriptSplit, KeepsOrDropsEmptyPieces) {
    using Pieces = std::vector<std::string_view>;
    EXPECT_EQ(splitKeepingEmpty("", '\n'), Pieces{""});
    EXPECT_EQ(splitKeepingEmpty("a\n\nb\n", '\n'), (Pieces{"a", "", "b", ""}));
    // The limit counts pieces, not cuts: with 3, two tabs are cut and the last piece keeps the
    // rest, tabs included.
    EXPECT_EQ(splitAtMost("a\tb\tc\td", '\t', 3), (Pieces{"a", "b", "c\td"}));
    EXPECT_EQ(splitAtMost("a\t\t", '\t', 3), (Pieces{"a", "", ""}));
    EXPECT_EQ(splitAtMost("a\tb", '\t', 3), (Pieces{"a", "b"}));
    EXPECT_EQ(splitDroppingEmpty("\na\n\nb\n", '\n'), (Pieces{"a", "b"}));
}

TEST(ScriptAnswer, ReadsSignedDecimalWindowIds) {
    struct Case {
        std::optional<std::string> answer;
        std::optional<std::int64_t> id;
    };
    // Blanks around the number are dropped, but what remains must be one whole decimal number. A
    // value one past the 64-bit maximum gives no id instead of wrapping to a negative one.
    const Case cases[] = {
        {"  42\n", 42},
        {"42", 42},
        {"-7", -7},
        {"+7", 7},
        {"\t\r\n 9 \n\n", 9},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"window", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-", std::nullopt},
        {"+-4", std::nullopt},
        {"4 2", std::nullopt},
        {"0x10", std::nullopt},
        {"1.5", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(windowFromAnswer(c.answer), c.id) << c.answer.value_or("<none>");
}

}  // namespace
}  // namespace brindlecove
