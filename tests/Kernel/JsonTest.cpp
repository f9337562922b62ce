/*
 * Puts the kernel's text helpers through malformed, extreme and ambiguous input: strict JSON
 * reading, JSON writing, UTF-8 repair, base64 and plain file names. Most tests walk a table of
 * inputs and print the input that failed. The reading tests parse first and then hand the value to
 * an ObjectReader; a failed read shows afterwards in ok(), so ok() is asked after the reads it
 * judges. The tests share no state, apart from the helper that builds deeply nested text.
 */
#include <gtest/gtest.h>

#include "Kernel/Base64.h"
#include "Kernel/Json.h"
#include "Kernel/PlainName.h"
#include "Kernel/Utf8.h"

namespace brindlecove {
namespace {

TEST(StrictReader, IntegersOnlyFromIntegerNumbers) {
    struct Case {
        const char* json;
        bool okInt;
        bool okUnsigned;
    };
    // 7.0 is refused by both reads although its value is whole, because it is written as a
    // fraction. -3 tells the two apart: it fits long long but not unsigned.
    constexpr Case cases[] = {
        {R"({"n":7})", true, true},   {R"({"n":7.5})", false, false},
        {R"({"n":7.0})", false, false}, {R"({"n":-3})", true, false},
        {R"({"n":"7"})", false, false}, {R"({"n":true})", false, false},
    };
    for (const auto& c : cases) {
        auto j = parseJson(c.json).value();
        ObjectReader r(j);
        r.req<long long>("n");
        EXPECT_EQ(r.ok(), c.okInt) << c.json;
        // A second reader on the same value, because a read that failed above would leave the
        // first one not ok and hide the result for unsigned.
        ObjectReader u(j);
        u.req<unsigned>("n");
        EXPECT_EQ(u.ok(), c.okUnsigned) << c.json;
    }
}

TEST(StrictReader, RequiredOptionalAndNull) {
    auto j = parseJson(R"({"a":"x","b":null,"flag":1})").value();
    ObjectReader r(j);
    EXPECT_EQ(r.req<std::string>("a"), "x");
    // For an optional key null counts as absent and is no failure, which is why the reader is
    // still ok below.
    EXPECT_FALSE(r.opt<std::string>("b").has_value());
    EXPECT_TRUE(r.ok());
    // The number 1 is not taken for a bool, and this one failed read is enough to turn ok() false.
    r.req<bool>("flag");
    EXPECT_FALSE(r.ok());
    ObjectReader missing(j);
    // The same null that passed as optional is reported as missing when the key is required.
    missing.req<std::string>("b");
    EXPECT_EQ(missing.error(), "b: missing");
    EXPECT_FALSE(ObjectReader(parseJson("[1]").value()).ok());
    EXPECT_FALSE(parseJson("{").ok());
}

// Writes all the openings and then all the closings, so nested(2) gives "[[]]". An empty close
// leaves the text unclosed.
std::string nested(std::size_t levels, const char* open = "[", const char* close = "]") {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += open;
    for (std::size_t i = 0; i < levels; ++i) text += close;
    return text;
}

TEST(JsonDepthLimit, DeeperThanTheLimitIsRefusedBeforeItBecomesAValue) {
    // The limit itself is still allowed; one level more is the first depth refused, by both parse
    // functions.
    EXPECT_TRUE(parseJson(nested(kJsonDepthLimit)).ok());
    EXPECT_FALSE(parseJson(nested(kJsonDepthLimit + 1)).ok());
    EXPECT_TRUE(parseJsonOrDiscarded(nested(kJsonDepthLimit + 1)).is_discarded());
    // Deep enough to overflow the stack once copied or written: refused, no crash.
    for (const std::string& deep : {nested(100000), nested(100000, "{\"a\":", "}"),
                                    "{\"x\":" + nested(100000, "[", "")}) {
        EXPECT_FALSE(parseJson(deep).ok());
        EXPECT_TRUE(parseJsonOrDiscarded(deep).is_discarded());
    }
    // Brackets inside strings, escaped quotes included, are text, not nesting.
    std::string brackets = "[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]";
    // A depth scan that took the escaped quote for the end of the string would count the 1000
    // braces after it as nesting.
    EXPECT_TRUE(parseJson(brackets).ok()) << brackets.substr(0, 20);
}

TEST(JsonNumbersOutOfRange, ReadAsNullWhereverTheyStand) {
    struct Case {
        std::string in;
        std::string_view read;
    };
    // The largest double is about 1.797e308, so 1.8e308 is out of range while 1.7e308 is kept. A 1
    // followed by 400 zeros overflows as well, without any exponent to give it away.
    const Case cases[] = {
        {R"({"a":1e400})", R"({"a":null})"},
        {R"({"a":-1E+400,"b":2})", R"({"a":null,"b":2})"},
        {R"([1e400, 0.5, 1.8e308])", R"([null,0.5,null])"},
        {"{\"a\":1" + std::string(400, '0') + "}", R"({"a":null})"},
        {R"({"a":"1e400"})", R"({"a":"1e400"})"},           // text, not a number
        {R"({"a\"1e400":1e400})", R"({"a\"1e400":null})"},  // after an escaped quote
        {R"({"a":1e-400,"b":1.7e308})", R"({"a":0.0,"b":1.7e+308})"},  // tiny reads as zero
    };
    for (const auto& c : cases) {
        auto parsed = parseJson(c.in);
        ASSERT_TRUE(parsed.ok()) << c.in;
        // Both sides are compared as parsed values, so the spelling of a number, such as 1.7e308
        // against 1.7e+308, does not matter.
        EXPECT_EQ(parsed.value(), Json::parse(c.read)) << c.in;
        EXPECT_FALSE(parseJsonOrDiscarded(c.in).is_discarded()) << c.in;
    }
    // An optional key holding one is absent; a required one is unreadable.
    Json j = parseJson(R"({"cost":1e400,"name":"x"})").value();
    ObjectReader r(j);
    EXPECT_FALSE(r.opt<double>("cost").has_value());
    EXPECT_EQ(r.req<std::string>("name"), "x");
    EXPECT_TRUE(r.ok());
    ObjectReader required(j);
    required.req<double>("cost");
    EXPECT_FALSE(required.ok());
    // Reading the number as null does not excuse broken syntax: the unclosed array still fails.
    EXPECT_FALSE(parseJson("[1e400").ok());
}

TEST(Utf8Repair, InvalidSequencesBecomeOneReplacementEach) {
    struct Case {
        std::string_view in;
        std::string_view out;
    };
    // E2 80 begins a three-byte character, so the cut pair becomes a single U+FFFD (EF BF BD). FF
    // and FE get one each. A0 cannot follow ED, so the surrogate's three bytes are judged one by
    // one and give three.
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"cut \xE2\x80", "cut \xEF\xBF\xBD"},                    // a title cut inside a character
        {"\xE2\x80(", "\xEF\xBF\xBD("},                           // and text goes on after it
        {"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD"},               // bytes that never start one
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate is no character
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(replaceInvalidUtf8(c.in), c.out) << c.in;
}

TEST(JsonWriters, SortedCompactEscapedAndNeverThrowing) {
    // The keys are given as b, a and come out as a, b.
    Json j = {{"b", "a/b"}, {"a", 1}};
    EXPECT_EQ(dumpJson(j), R"({"a":1,"b":"a/b"})");
    EXPECT_EQ(dumpJsonEscapingSlashes(j), R"({"a":1,"b":"a\/b"})");
    // By default the JSON library throws when it dumps a string that is not valid UTF-8, so
    // dumpJson has to handle these bytes itself.
    Json bad = std::string("\xff\xfe ok");
    EXPECT_NO_THROW(dumpJson(bad));
    // realJson writes a whole number without a fraction, while fixedText keeps the ".0" and spells
    // 1e21 out in full instead of using an exponent.
    EXPECT_EQ(dumpJson(realJson(1714564800.0)), "1714564800");
    EXPECT_EQ(dumpJson(realJson(0.25)), "0.25");
    EXPECT_EQ(fixedText(1714564800.0), "1714564800.0");
    EXPECT_EQ(fixedText(1e21), "1000000000000000000000.0");
}

TEST(TaggedVariant, ExactlyOneKnownCase) {
    // Keys outside the given list are ignored, like x in the last check. Two listed keys at once
    // are refused, and so is none.
    EXPECT_EQ(taggedCase(parseJson(R"({"done":{}})").value(), {"done", "failed"}).value(), "done");
    EXPECT_FALSE(taggedCase(parseJson(R"({"done":{},"failed":{}})").value(), {"done", "failed"}));
    EXPECT_FALSE(taggedCase(parseJson(R"({"other":{}})").value(), {"done", "failed"}));
    EXPECT_EQ(taggedCase(parseJson(R"({"x":1,"done":{}})").value(), {"done"}).value(), "done");
}

TEST(Base64, RoundTripsAndDecodesStrictly) {
    EXPECT_EQ(base64::encode("{}"), "e30=");
    EXPECT_EQ(base64::encode(R"({"session":"a","to":"desk"})"), "eyJzZXNzaW9uIjoiYSIsInRvIjoiZGVzayJ9");
    // Lengths 0 to 6 meet each padding form twice or more. The last string is built with an
    // explicit length, or it would end at its leading zero byte.
    for (const std::string& s : std::vector<std::string>{"", "f", "fo", "foo", "foob", "fooba", "foobar", std::string("\0\xff", 2)}) {
        EXPECT_EQ(base64::decode(base64::encode(s)), s);
    }
    // "e30=" is the valid form of "{}". These lack the padding, have it in the middle, carry a
    // stray character or hold padding alone. "e31=" differs only in the bits that the padding
    // drops, which must be zero.
    for (const char* bad : {"e30", "e3=0", "e30*", "====", "e31="}) {
        EXPECT_FALSE(base64::decode(bad).has_value()) << bad;
    }
}

// Position matters: a dash is refused in front but accepted in "3f2a-11", and a dot is accepted in
// "x.json" while "." and ".." are not.
TEST(PlainName, RejectsEverythingThatCouldLeaveTheFolder) {
    for (const char* ok : {"a", "3f2a-11", "x.json", "a b"}) EXPECT_TRUE(isPlainName(ok)) << ok;
    for (const char* bad : {"", ".", "..", "-rf", "a/b", "/abs", "a\nb", "a\x7f"})
        EXPECT_FALSE(isPlainName(bad)) << bad;
    // Without the length 3 the view would stop at the zero byte and hold just "a", which is an
    // accepted name.
    EXPECT_FALSE(isPlainName(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace brindlecove
