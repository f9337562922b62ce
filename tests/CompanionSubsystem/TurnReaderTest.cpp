/*
 * Checks how the last prompt and the agent's reply to it are taken from a transcript. The reading
 * has three layers, tested apart: the window at the end of the file is cut into lines, each line
 * is reduced to a role and its texts by a reader for that agent's format, and a forward pass over
 * these readings keeps the latest prompt and the agent texts after it. A turn exists only when
 * both sides are found; otherwise the result is empty. The helpers build lines in both formats.
 */
#include "CompanionSubsystem/TurnReader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Kernel/Config.h"
#include "support/CompanionTempFolder.h"

namespace brindlecove {
namespace {

using testing::CompanionTempFolder;

// The type doubles as the role, as in a plain user or assistant line. Content may be a text or a
// list of blocks, and both forms are tested.
std::string claudeLine(std::string_view type, const Json& content, bool sidechain = false) {
    return dumpJson(Json{{"type", type},
                         {"isSidechain", sidechain},
                         {"message", {{"role", type}, {"content", content}}},
                         {"uuid", "u1"}});
}

// Each text becomes its own element. A payloadType other than "message" makes a line that the
// reader must pass over.
std::string codexLine(std::string_view role, const std::vector<std::string>& texts,
                      std::string_view payloadType = "message") {
    Json content = Json::array();
    for (const auto& t : texts)
        content.push_back({{"type", role == "assistant" ? "output_text" : "input_text"}, {"text", t}});
    return dumpJson(Json{{"timestamp", "2025-12-02T09:14:01.200Z"},
                         {"type", "response_item"},
                         {"payload", {{"type", payloadType}, {"role", role}, {"content", content}}}});
}

Json textBlock(std::string_view text) {
    return {{"type", "text"}, {"text", text}};
}

std::string repeated(std::string_view unit, std::size_t times) {
    std::string s;
    s.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) s += unit;
    return s;
}

// --- Whole transcripts shaped like the agents' own -------------------------

TEST(TurnReaderFixtures, ReadsTheLastTurnOfEachTranscript) {
    const std::filesystem::path root(BC_FIXTURES);
    for (const char* name : {"turn-claude-tools", "turn-claude-interrupted", "turn-claude-interrupted-last",
                             "turn-claude-meta", "turn-claude-compacted", "turn-codex-injected",
                             "turn-codex-instructions"}) {
        SCOPED_TRACE(name);
        auto expected = parseJson(testing::readWholeFile((root / name / "expected.json").string()));
        ASSERT_TRUE(expected.ok());
        auto agent = agent::fromRaw(expected->at("agent").get<std::string>());
        ASSERT_TRUE(agent);

        auto turn = TurnReader::read((root / name / "transcript.jsonl").string(), *agent);
        const Json& want = expected->at("turn");
        // A null turn in expected.json means that the transcript must give no turn.
        if (want.is_null()) {
            EXPECT_FALSE(turn) << turn->prompt;
        } else {
            ASSERT_TRUE(turn);
            EXPECT_EQ(turn->prompt, want.at("prompt").get<std::string>());
            EXPECT_EQ(turn->reply, want.at("reply").get<std::string>());
        }
    }
}

TEST(TurnReaderFixtures, ACompactionSummaryIsNeverThePrompt) {
    // The prompt typed before an automatic compaction, then 1.5 MB of the turn's own lines, then
    // the compaction: the prompt lies outside the window, and the summary is no prompt either.
    const std::filesystem::path root = std::filesystem::path(BC_FIXTURES) / "turn-claude-compacted";
    std::string text = testing::readWholeFile((root / "prompt.jsonl").string());
    const std::string progress =
        R"({"type":"progress","data":{"type":"bash_progress","output":")" + std::string(900, '.') + "\"}}\n";
    while (text.size() < 1600000) text += progress;
    text += testing::readWholeFile((root / "after-boundary.jsonl").string());
    // Everything after the prompt must be larger than the window, or the prompt would still be
    // read and the test would prove nothing.
    ASSERT_GT(text.size() - testing::readWholeFile((root / "prompt.jsonl").string()).size(),
              static_cast<std::size_t>(Config::Companion::readBytes));
    CompanionTempFolder folder;
    auto turn = TurnReader::read(folder.write("compacted-long.jsonl", text), Agent::claude);
    EXPECT_FALSE(turn) << turn->prompt;
}

TEST(TurnReaderFixtures, CodexAppSessionsUseTheCodexReading) {
    auto path = std::string(BC_FIXTURES) + "/turn-codex-injected/transcript.jsonl";
    auto codex = TurnReader::read(path, Agent::codex);
    ASSERT_TRUE(codex);
    // Both Codex agents write the same format, so the whole turn must be equal, not merely
    // present.
    EXPECT_EQ(TurnReader::read(path, Agent::codexApp), codex);
    // Read as Claude Code lines, a rollout holds no turn at all.
    EXPECT_FALSE(TurnReader::read(path, Agent::claude));
}

// --- One line at a time ----------------------------------------------------

struct LineCase {
    const char* what;
    const char* line;
    LineReading want;
};

// Takes the reader as a function pointer, so one loop serves both formats. Line breaks inside the
// raw strings fall between JSON tokens, so each case is still a single value.
void expectReadings(const std::vector<LineCase>& cases, LineReading (*reader)(const Json&)) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto line = parseJson(c.line);
        ASSERT_TRUE(line.ok());
        EXPECT_EQ(reader(*line), c.want);
    }
}

// In a content list an element counts when its type is "text" and its text is a string; tool use,
// thinking and bare numbers are left out. Side-chain, meta and compaction lines give an empty
// reading, but a flag must be the boolean true to have that effect.
TEST(TurnReaderLines, ClaudeLineReadings) {
    expectReadings(
        {
            {"string content", R"({"type":"user","message":{"content":"hi"}})", {"user", {"hi"}}},
            {"text elements only",
             R"({"type":"assistant","message":{"content":[{"type":"text","text":"a"},
                 {"type":"tool_use","text":"no"},{"type":"text","text":7},3,{"type":"thinking","thinking":"t"},
                 {"type":"text","text":"b"}]}})",
             {"assistant", {"a", "b"}}},
            {"side chain", R"({"type":"assistant","isSidechain":true,"message":{"content":"x"}})", {}},
            {"meta line", R"({"type":"user","isMeta":true,"message":{"content":"Caveat: The messages below"}})",
             {}},
            {"compaction summary",
             R"({"type":"user","isCompactSummary":true,"isVisibleInTranscriptOnly":true,
                 "message":{"role":"user","content":"This session is being continued from a previous conversation"}})",
             {}},
            {"meta flag false", R"({"type":"user","isMeta":false,"message":{"content":"x"}})", {"user", {"x"}}},
            {"side-chain flag of the wrong type counts as absent",
             R"({"type":"user","isSidechain":"yes","message":{"content":"x"}})",
             {"user", {"x"}}},
            {"no type", R"({"message":{"content":"x"}})", {}},
            {"type not a text", R"({"type":1,"message":{"content":"x"}})", {}},
            {"message not an object", R"({"type":"user","message":"x"})", {}},
            {"empty message", R"({"type":"user","message":{}})", {"user", {}}},
            {"content of another kind", R"({"type":"user","message":{"content":5}})", {"user", {}}},
            {"summary line", R"({"type":"summary","summary":"x","leafUuid":"u"})", {}},
        },
        TurnReader::claude);
}

// Unlike the Claude reader, this one ignores an element's type and takes any object with a string
// text. The developer role is returned as it stands, and the pass over the lines is what ignores
// it.
TEST(TurnReaderLines, CodexLineReadings) {
    expectReadings(
        {
            {"every element with a text, whatever its type",
             R"({"type":"response_item","payload":{"type":"message","role":"user","content":[
                 {"type":"input_text","text":"a"},{"type":"input_image","image_url":"data:"},
                 {"type":"whatever","text":"b"},{"text":3},"c"]}})",
             {"user", {"a", "b"}}},
            {"developer role",
             R"({"type":"response_item","payload":{"type":"message","role":"developer"}})",
             {"developer", {}}},
            {"not a message",
             R"({"type":"response_item","payload":{"type":"reasoning","role":"assistant"}})",
             {}},
            {"no role", R"({"type":"response_item","payload":{"type":"message","content":[]}})", {}},
            {"content not a list",
             R"({"type":"response_item","payload":{"type":"message","role":"user","content":"x"}})",
             {"user", {}}},
            {"event line",
             R"({"type":"event_msg","payload":{"type":"message","role":"user","content":[{"text":"x"}]}})",
             {}},
            {"payload not an object", R"({"type":"response_item","payload":"x"})", {}},
            {"older bare message line", R"({"type":"message","role":"user","content":[{"text":"x"}]})", {}},
        },
        TurnReader::codex);
}

// --- The forward pass ------------------------------------------------------

TEST(TurnReaderPass, FindsTheLastTurn) {
    struct Case {
        const char* what;
        Agent agent;
        std::vector<std::string> lines;
        std::optional<Turn> want;
    };
    // A user text becomes the prompt when it is neither blank nor starts with a tag after leading
    // white space. The first such text of a line wins and clears the replies gathered so far, so
    // an older finished turn is not returned once a new prompt has no reply. A user line without
    // such a text, for example a tool result, leaves prompt and replies alone. Replies are joined
    // with an empty line between them, and blank ones are dropped.
    const std::vector<Case> cases = {
        {"agent text before any prompt is dropped when the prompt comes",
         Agent::claude,
         {claudeLine("assistant", "early"), claudeLine("user", "ask"), claudeLine("assistant", "answer")},
         Turn{"ask", "answer"}},
        {"a user line without text blocks keeps the prompt and joins the replies around it",
         Agent::claude,
         {claudeLine("user", "ask"), claudeLine("assistant", Json::array({textBlock("one")})),
          claudeLine("user",
                     Json::array({Json{{"type", "tool_result"}, {"tool_use_id", "t"}, {"content", "out"}}})),
          claudeLine("assistant", Json::array({textBlock("two")}))},
         Turn{"ask", "one\n\ntwo"}},
        {"a tag text is skipped for a later real text of the same line",
         Agent::claude,
         {claudeLine("user", Json::array({textBlock("  <system-reminder>x</system-reminder>"),
                                          textBlock("   "), textBlock("real"), textBlock("not looked at")})),
          claudeLine("assistant", "ok")},
         Turn{"real", "ok"}},
        {"a line of only tags keeps the earlier prompt",
         Agent::claude,
         {claudeLine("user", "ask"), claudeLine("assistant", "one"),
          claudeLine("user", "<command-name>/cost</command-name>"), claudeLine("assistant", "two")},
         Turn{"ask", "one\n\ntwo"}},
        {"the prompt keeps its white space, the reply loses its own",
         Agent::claude,
         {claudeLine("user", "\n\n  ask  \n"), claudeLine("assistant", " \n"),
          claudeLine("assistant", "\n answer\u3000\n"), claudeLine("assistant", "")},
         Turn{"\n\n  ask  \n", "answer"}},
        {"the last prompt without agent text after it gives none",
         Agent::claude,
         {claudeLine("user", "ask"), claudeLine("assistant", "answer"), claudeLine("user", "again")},
         std::nullopt},
        {"blank agent text is no reply",
         Agent::claude,
         {claudeLine("user", "ask"), claudeLine("assistant", "  \n\t")},
         std::nullopt},
        {"no prompt at all", Agent::claude, {claudeLine("assistant", "answer")}, std::nullopt},
        {"side-chain lines change nothing",
         Agent::claude,
         {claudeLine("user", "ask"), claudeLine("assistant", "answer"), claudeLine("user", "other", true),
          claudeLine("assistant", "sub", true)},
         Turn{"ask", "answer"}},
        {"lines that are not JSON objects are skipped",
         Agent::claude,
         {claudeLine("user", "ask"), "{not json", "[1,2]", "\"text\"", "", claudeLine("assistant", "answer"),
          "{\"type\":\"assistant\",\"message\":{\"content\":\"cut"},
         Turn{"ask", "answer"}},
        {"codex roles other than user and assistant change nothing",
         Agent::codex,
         {codexLine("user", {"ask"}), codexLine("assistant", {"answer"}), codexLine("developer", {"rules"}),
          codexLine("system", {"sys"}), codexLine("user", {"again"}, "reasoning")},
         Turn{"ask", "answer"}},
        {"codex injected context before the prompt",
         Agent::codex,
         {codexLine("user", {"<environment_context>\n</environment_context>"}), codexLine("user", {"ask"}),
          codexLine("assistant", {"a", "b"})},
         Turn{"ask", "a\n\nb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TurnReader::lastTurn(c.lines, c.agent), c.want);
    }
}

TEST(TurnReaderPass, CapsEachSideByCharacters) {
    // "e" with a combining acute accent: one character of three bytes.
    const std::string accented = "e\u0301";
    const std::string flag = "\U0001F1EB\U0001F1F7";  // two code points, one character
    // Both sides hold 10000 characters, with the flag at the end that must survive: the start of
    // the prompt and the end of the reply.
    std::string prompt = flag + repeated(accented, 9999);
    std::string reply = repeated(accented, 9999) + flag;
    auto turn = TurnReader::lastTurn(
        std::vector<std::string>{claudeLine("user", prompt), claudeLine("assistant", reply)}, Agent::claude);
    ASSERT_TRUE(turn);
    // The cap of 4000 characters leaves the flag and 3999 accented letters. Counting bytes or code
    // points would keep fewer, and could split a letter from its accent.
    EXPECT_EQ(turn->prompt, flag + repeated(accented, 3999));
    EXPECT_EQ(turn->reply, repeated(accented, 3999) + flag);

    // Exactly the cap is kept whole.
    std::string four = repeated("x", Config::Companion::tailChars);
    turn = TurnReader::lastTurn(
        std::vector<std::string>{claudeLine("user", four), claudeLine("assistant", four)}, Agent::claude);
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->prompt, four);
    EXPECT_EQ(turn->reply, four);
}

TEST(TurnReaderPass, ReplyIsCutAfterJoining) {
    // The cap applies to the joined reply: its end is the last text's end.
    std::string last = repeated("z", 3000);
    auto turn = TurnReader::lastTurn(
        std::vector<std::string>{claudeLine("user", "ask"), claudeLine("assistant", repeated("y", 3000)),
                                 claudeLine("assistant", last)},
        Agent::claude);
    ASSERT_TRUE(turn);
    // Joined, the reply has 3000 + 2 + 3000 = 6002 characters. Keeping the last 4000 leaves 998 of
    // the y's, the two line breaks and all 3000 z's.
    EXPECT_EQ(turn->reply, repeated("y", 998) + "\n\n" + last);
}

// --- The window at the end of the file -------------------------------------

class TurnReaderWindow : public ::testing::Test {
protected:
    // Taken from the configuration, so the edge cases move along when the window size changes.
    static constexpr auto kWindow = static_cast<std::size_t>(Config::Companion::readBytes);

    // A transcript of exactly `size` bytes: a padded prompt line first, then a reply.
    std::string transcriptOf(std::size_t size, std::string_view head = "") {
        std::string reply = claudeLine("assistant", "answer") + "\n";
        // A prompt line without padding, used to measure the fixed bytes. Each added p is one byte
        // in JSON too, so size - used of them fill the file exactly. The size must be at least
        // used, or the unsigned subtraction wraps around.
        std::string shell = claudeLine("user", "ask ") + "\n";
        std::size_t used = head.size() + shell.size() + reply.size();
        std::string prompt = "ask " + repeated("p", size - used);
        std::string text = std::string(head) + claudeLine("user", prompt) + "\n" + reply;
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(text.size(), size);
        return folder.write("t.jsonl", text);
    }

    CompanionTempFolder folder;
};

TEST_F(TurnReaderWindow, FirstLineCountsUntilTheWindowCutsTheFile) {
    // Up to and including the window size the file is read from its start, so its first line is
    // whole and must count.
    for (std::size_t size : {kWindow - 1, kWindow}) {
        SCOPED_TRACE(size);
        auto turn = TurnReader::read(transcriptOf(size), Agent::claude);
        ASSERT_TRUE(turn);
        EXPECT_EQ(turn->prompt.substr(0, 5), "ask p");
        EXPECT_EQ(turn->reply, "answer");
    }
    // One byte more: read from offset 1, and the cut prompt line is dropped.
    EXPECT_FALSE(TurnReader::read(transcriptOf(kWindow + 1), Agent::claude));
}

TEST_F(TurnReaderWindow, FirstLineIsDroppedEvenWhenTheCutFallsOnALineBoundary) {
    // These three bytes push the window's start exactly onto the prompt line. The line is
    // complete, but it is still dropped: whenever reading starts past offset 0, the first line
    // goes without a check of the byte before it.
    std::string head = "{}\n";
    EXPECT_FALSE(TurnReader::read(transcriptOf(kWindow + head.size(), head), Agent::claude));
}

TEST_F(TurnReaderWindow, CutThroughACharacterAndInvalidBytesAreHarmless) {
    // The window starts in the middle of a three-byte character of the first
    // line; the invalid byte in the prompt line is replaced.
    std::string first = claudeLine("user", repeated("\u20AC", 10)) + "\n";
    // Written by hand: the JSON writer would already replace the invalid byte.
    std::string prompt = "{\"type\":\"user\",\"message\":{\"content\":\"bad \xFF byte\"}}\n";
    std::string reply = claudeLine("assistant", "answer") + "\n";
    // Longer than the window by itself, so there is always enough to cut away below. What remains
    // of it is no valid JSON and is skipped.
    std::string filler = claudeLine("system", repeated("f", kWindow)) + "\n";
    std::string text = first + filler + prompt + reply;
    // Window start = two bytes into the first euro sign.
    std::size_t firstEuro = first.find("\xE2\x82\xAC");
    std::size_t drop = firstEuro + 2;
    // Cuts from the front of the filler until exactly the window plus the dropped bytes remain.
    // The window then starts at offset drop, on the last byte of the first euro sign.
    text.erase(first.size(), text.size() - drop - kWindow);
    ASSERT_EQ(text.size(), kWindow + drop);

    auto turn = TurnReader::read(folder.write("t.jsonl", text), Agent::claude);
    ASSERT_TRUE(turn);
    // The three bytes are U+FFFD, the replacement character, which takes the place of the single
    // invalid byte.
    EXPECT_EQ(turn->prompt, "bad \xEF\xBF\xBD byte");
    EXPECT_EQ(turn->reply, "answer");
}

// The long reply fills the window and pushes the prompt out of it. The last line is a readable
// reply, but without its prompt it makes no turn.
TEST_F(TurnReaderWindow, PromptBeforeTheWindowGivesNone) {
    std::string text = claudeLine("user", "ask") + "\n" + claudeLine("assistant", repeated("a", kWindow)) +
                       "\n" + claudeLine("assistant", "tail") + "\n";
    EXPECT_FALSE(TurnReader::read(folder.write("t.jsonl", text), Agent::claude));
}

TEST_F(TurnReaderWindow, HugeSparseFileReadsOnlyItsEnd) {
    // 200 MB, all but the last lines a hole: the result is that of the lines alone.
    std::string path = folder.file("big.jsonl");
    // The leading line break ends the run of zero bytes from the hole. Without it the prompt would
    // belong to the window's cut first line and be dropped with it.
    std::string lines = "\n" + claudeLine("user", "ask") + "\n" + claudeLine("assistant", "answer") + "\n";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(::ftruncate(::fileno(f), 200L * 1024 * 1024), 0);
        // Setting the length leaves the stream's position at the start, so the lines would land
        // before the hole without this step.
        std::fseek(f, 0, SEEK_END);
        std::fwrite(lines.data(), 1, lines.size(), f);
        // Closing writes out the buffered lines, which must happen before the file is read back.
        std::fclose(f);
    }
    EXPECT_EQ(TurnReader::read(path, Agent::claude), (Turn{"ask", "answer"}));
}

TEST_F(TurnReaderWindow, UnreadableOrEmptyGivesNone) {
    EXPECT_FALSE(TurnReader::read(folder.file("missing.jsonl"), Agent::claude));
    EXPECT_FALSE(TurnReader::read(folder.write("empty.jsonl", ""), Agent::claude));
    EXPECT_FALSE(TurnReader::read(folder.path().string(), Agent::claude));  // a folder
    std::string fifo = folder.file("pipe");
    // Nothing has the pipe open for writing, and an ordinary open for reading would wait for a
    // writer.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(TurnReader::read(fifo, Agent::claude));  // returns at once, never blocks
}

}  // namespace
}  // namespace brindlecove
