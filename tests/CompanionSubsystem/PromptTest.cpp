/*
 * Pins the three parts of the exchange with the model: the fixed instructions, the message that
 * presents one turn, and the reading of the answer. The instructions are compared with a fixture
 * byte for byte, so any edit to them must be made in both places. Parsing is forgiving about text
 * around the JSON but strict about the types inside it, and whatever does not fit reads as silence
 * instead of an error.
 */
#include "CompanionSubsystem/Prompt.h"

#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <vector>

#include "support/CompanionTempFolder.h"

namespace brindlecove {
namespace {

TEST(PromptSystem, IsTheFixedTextToTheByte) {
    std::string expected = testing::readWholeFile(std::string(BC_FIXTURES) + "/companion-prompt/system.txt");
    EXPECT_EQ(Prompt::system, expected);
    EXPECT_EQ(Prompt::system.size(), 1911u);
    // With no line break at the end, 23 breaks make 24 lines.
    EXPECT_EQ(std::count(Prompt::system.begin(), Prompt::system.end(), '\n'), 23);
    EXPECT_NE(Prompt::system.back(), '\n');

    std::size_t characters = 0;
    std::vector<UChar32> beyondAscii;
    // U8_NEXT moves i past one whole character, which is why the loop has no step of its own.
    for (std::size_t i = 0; i < Prompt::system.size();) {
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const uint8_t*>(Prompt::system.data()), i, Prompt::system.size(), c);
        ++characters;
        if (c > 0x7F) beyondAscii.push_back(c);
    }
    // The one character beyond ASCII is the ellipsis, three bytes long, so 1911 bytes make 1909
    // characters.
    EXPECT_EQ(characters, 1909u);
    EXPECT_EQ(beyondAscii, std::vector<UChar32>{0x2026});
    EXPECT_NE(Prompt::system.find("next I'll\u2026"), std::string_view::npos);
    EXPECT_TRUE(Prompt::system.ends_with(
        R"(Answer with JSON only: {"speak": false} or {"speak": true, "line": "<the sentence>"})"));
}

TEST(PromptUser, PresentsTheTurnBetweenMarkers) {
    EXPECT_EQ(Prompt::user("site: dark mode", Turn{"Add a toggle.", "Done; try it."}),
              "Session name: site: dark mode\n\n"
              "The developer's last message:\n<<<\nAdd a toggle.\n>>>\n\n"
              "The agent's reply that ended the turn:\n<<<\nDone; try it.\n>>>");
    TurnToRead toRead{"s1", Agent::codex, "site: dark mode", 1714564800.5};
    // Of the turn to read, just the title reaches the message; session, agent and time leave no
    // trace in it.
    EXPECT_EQ(Prompt::user(toRead, Turn{"p", "r"}), Prompt::user("site: dark mode", Turn{"p", "r"}));
    // Nothing is escaped, markers and quotes included.
    EXPECT_EQ(Prompt::user("a >>> b", Turn{"<<<\n\"x\"", " y >>>\n"}),
              "Session name: a >>> b\n\n"
              "The developer's last message:\n<<<\n<<<\n\"x\"\n>>>\n\n"
              "The agent's reply that ended the turn:\n<<<\n y >>>\n\n>>>");
}

TEST(PromptParse, ReadsTheLineOrSilence) {
    struct Case {
        const char* answer;
        std::optional<std::string> line;
    };
    // The results fit reading from the first opening brace to the last closing one. Fences,
    // thinking text and list brackets around the object fall away, while two objects in a row form
    // one invalid piece and read as silence. Speak must be the boolean true, so 1 and "true" are
    // silent as well. White space is trimmed at both ends, the no-break space included.
    const std::vector<Case> cases = {
        {R"({"speak": true, "line": "PR #56 is ready to merge."})", "PR #56 is ready to merge."},
        {R"({"speak": false})", std::nullopt},
        {R"({"speak": false, "line": "Still shown?"})", std::nullopt},
        {R"({"speak": true})", std::nullopt},
        {R"({"speak": true, "line": " \n\t "})", std::nullopt},
        {R"({"speak": true, "line": 7})", std::nullopt},
        {R"({"speak": "true", "line": "x"})", std::nullopt},
        {R"({"speak": 1, "line": "x"})", std::nullopt},
        {R"({"line": "x"})", std::nullopt},
        {"{\"speak\": true, \"line\": \"\\n  The deploy finished.\\u00a0\\n\"}", "The deploy finished."},
        {"Here you go:\n```json\n{\"speak\": true, \"line\": \"The preview is ready.\"}\n```\n",
         "The preview is ready."},
        {"<think>\nThe turn ended with a build.\n</think>\n{\"speak\":true,\"line\":\"The build is ready.\"}",
         "The build is ready."},
        {R"({"speak": true, "line": "Needs your call: {a} or {b}?", "extra": [1]})",
         "Needs your call: {a} or {b}?"},
        {R"({"speak": true, "line": "a"} {"speak": false})", std::nullopt},
        {R"(} nothing {)", std::nullopt},
        {R"([{"speak": true, "line": "x"}])", "x"},
        {R"(["speak", true])", std::nullopt},
        {"", std::nullopt},
        {"no braces at all", std::nullopt},
        {R"({"speak": true, "line": "unterminated)", std::nullopt},
        {R"({"speak": true, "line": "One line with an \u2013 escape."})", "One line with an \u2013 escape."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(Prompt::parse(c.answer), c.line);
    }
}

}  // namespace
}  // namespace brindlecove
