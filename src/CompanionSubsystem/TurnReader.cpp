#include "CompanionSubsystem/TurnReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "CompanionSubsystem/TurnText.h"
#include "FileAdapter/FileOps.h"
#include "Kernel/Config.h"

namespace brindlecove::TurnReader {

namespace {

const Json* member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const std::string* textMember(const Json& object, const char* key) {
    const Json* v = member(object, key);
    return v && v->is_string() ? v->get_ptr<const std::string*>() : nullptr;
}

// The last bytes of the file, at most `window`, and where they start; none
// when the file can't be opened or read, or gives nothing.
struct Tail {
    std::string bytes;
    off_t start = 0;
};

std::optional<Tail> readTail(const std::string& path, off_t window) {
    // Non-blocking so that a FIFO put in the transcript's place can't hang us;
    // only regular files are read.
    const Descriptor file = files::openRegular(path);
    if (!file.open()) return std::nullopt;
    const int fd = file.get();

    off_t size = ::lseek(fd, 0, SEEK_END);
    if (size < 0) size = 0;
    Tail tail;
    tail.start = size < window ? 0 : size - window;
    (void)::lseek(fd, tail.start, SEEK_SET);

    // Read what was there when measured: a file that grows meanwhile adds
    // nothing to this window, so the read stays bounded.
    tail.bytes.resize(static_cast<std::size_t>(size - tail.start));
    std::size_t got = 0;
    while (got < tail.bytes.size()) {
        ssize_t n = ::read(fd, tail.bytes.data() + got, tail.bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    tail.bytes.resize(got);
    if (tail.bytes.empty()) return std::nullopt;
    return tail;
}

// Codex puts the project's AGENTS.md into the conversation as a user text of its own.
constexpr std::string_view kCodexInstructions = "# AGENTS.md instructions for";

// The first text that is a real message of the developer: not blank, not a tag
// the agent injected ("<command-name>", "<environment_context>", ...), and for
// Codex not the injected AGENTS.md instructions.
const std::string* realMessage(const std::vector<std::string>& texts, Agent agent) {
    for (const auto& text : texts) {
        std::string bare = TurnText::trimmed(text);
        if (bare.empty() || bare.front() == '<') continue;
        if (agent != Agent::claude && bare.starts_with(kCodexInstructions)) continue;
        return &text;
    }
    return nullptr;
}

template <class Line>
std::optional<Turn> lastTurnOf(const std::vector<Line>& lines, Agent agent) {
    std::optional<std::string> prompt;
    std::vector<std::string> replies;
    for (const auto& line : lines) {
        Json parsed = parseJsonOrDiscarded(std::string_view(line.data(), line.size()));
        if (!parsed.is_object()) continue;
        LineReading reading = agent == Agent::claude ? claude(parsed) : codex(parsed);
        if (reading.role == "user") {
            if (const std::string* message = realMessage(reading.texts, agent)) {
                prompt = *message;
                replies.clear();
            }
        } else if (reading.role == "assistant") {
            for (auto& text : reading.texts) replies.push_back(std::move(text));
        }
    }
    if (!prompt) return std::nullopt;

    std::string joined;
    for (std::size_t i = 0; i < replies.size(); ++i) {
        if (i > 0) joined += "\n\n";
        joined += replies[i];
    }
    std::string reply = TurnText::trimmed(joined);
    if (reply.empty()) return std::nullopt;

    const auto cap = static_cast<std::size_t>(Config::Companion::tailChars);
    return Turn{TurnText::firstCharacters(*prompt, cap), TurnText::lastCharacters(reply, cap)};
}

}  // namespace

std::optional<Turn> read(const std::string& path, Agent agent) {
    auto tail = readTail(path, static_cast<off_t>(Config::Companion::readBytes));
    if (!tail) return std::nullopt;

    std::string text = TurnText::decodeReplacing(tail->bytes);
    tail->bytes = std::string();

    std::vector<std::string_view> lines;
    std::string_view rest(text);
    while (!rest.empty()) {
        std::size_t cut = rest.find('\n');
        std::string_view piece = rest.substr(0, cut);
        if (!piece.empty()) lines.push_back(piece);
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    // A window that starts inside the file starts inside a line (or, by
    // chance, right at one): that first piece is never taken as a whole line.
    if (tail->start != 0 && !lines.empty()) lines.erase(lines.begin());
    return lastTurnOf(lines, agent);
}

std::optional<Turn> lastTurn(const std::vector<std::string>& lines, Agent agent) {
    return lastTurnOf(lines, agent);
}

std::optional<Turn> lastTurn(const std::vector<std::string_view>& lines, Agent agent) {
    return lastTurnOf(lines, agent);
}

LineReading claude(const Json& line) {
    // Side-chain lines are a subagent's; meta lines are Claude Code's own notes to the
    // model ("Caveat: The messages below were generated by the user while running
    // local commands..."); a compaction summary ("This session is being continued from a
    // previous conversation...") is Claude Code's too. None is the developer talking.
    for (const char* aside : {"isSidechain", "isMeta", "isCompactSummary"})
        if (const Json* flag = member(line, aside); flag && flag->is_boolean() && flag->get<bool>()) return {};
    const std::string* type = textMember(line, "type");
    const Json* message = member(line, "message");
    if (!type || !message || !message->is_object()) return {};

    LineReading reading{*type, {}};
    const Json* content = member(*message, "content");
    if (!content) return reading;
    if (content->is_string()) {
        reading.texts.push_back(content->get<std::string>());
    } else if (content->is_array()) {
        for (const auto& element : *content) {
            if (!element.is_object()) continue;
            const std::string* kind = textMember(element, "type");
            const std::string* text = textMember(element, "text");
            if (kind && *kind == "text" && text) reading.texts.push_back(*text);
        }
    }
    return reading;
}

LineReading codex(const Json& line) {
    const std::string* type = textMember(line, "type");
    if (!type || *type != "response_item") return {};
    const Json* payload = member(line, "payload");
    if (!payload || !payload->is_object()) return {};
    const std::string* kind = textMember(*payload, "type");
    const std::string* role = textMember(*payload, "role");
    if (!kind || *kind != "message" || !role) return {};

    LineReading reading{*role, {}};
    const Json* content = member(*payload, "content");
    if (content && content->is_array()) {
        for (const auto& element : *content) {
            if (!element.is_object()) continue;
            if (const std::string* text = textMember(element, "text")) reading.texts.push_back(*text);
        }
    }
    return reading;
}

}  // namespace brindlecove::TurnReader
