/*
 * Maps each agent to its raw value, display name, tag and home, and builds the shell lines and
 * link for its sessions. describe holds the name strings, and fromRaw searches through rawValue,
 * so reading and writing share one table. Ids and paths reach a command line either through quoted
 * or, for a new session's id, after isFreshId has accepted them. An empty optional means that the
 * agent has no such command or link, or that the id was refused.
 */
#include "Kernel/Agent.h"

#include "Kernel/Folders.h"

namespace brindlecove::agent {

namespace {

// The start lines set the new session's id into the line as it is: the id
// also names the live file and stands inside a single-quoted inner script and
// a jq string. The program makes these ids itself (lower-case UUIDs); an id
// with any other character gets no line rather than a line that a stray quote,
// blank or slash could bend into another command or another file.
bool isFreshId(std::string_view id) noexcept {
    // An empty id passes, since no character fails the test; startable relies on this.
    for (char c : id) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

bool isHex(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The characters a URL may hold after its authority: RFC 3986 path, query
// and fragment characters, with "%" only as the start of an escape and at
// most one "#". Blanks, quotes, angle brackets and non-ASCII bytes are refused.
bool isUrlTail(std::string_view text) noexcept {
    bool fragment = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both hex digits must lie inside the text: "%4" has size 2 and is refused at i = 0,
            // while "%41" has size 3 and goes on.
            if (i + 2 >= text.size()) return false;
            if (!isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
            // Skips the two digits; the loop's own step then passes the last of them.
            i += 2;
            continue;
        }
        if (c == '#') {
            if (fragment) return false;
            fragment = true;
            continue;
        }
        bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        bool subDelim = c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' ||
                        c == '+' || c == ',' || c == ';' || c == '=';
        bool other = c == ':' || c == '@' || c == '/' || c == '?';
        if (!unreserved && !subDelim && !other) return false;
    }
    return true;
}

// The shell runs the substitution before it starts claude, so the prompt file is read and then
// deleted, and the double quotes keep its text one argument. For id abc and file /t/p the line is:
// claude --session-id abc "$(cat '/t/p'; rm -f '/t/p')".
std::string claudeStart(std::string_view id, const std::optional<std::string>& promptFile) {
    std::string line = "claude --session-id ";
    line += id;
    if (promptFile) {
        std::string path = agent::quoted(*promptFile);
        line += " \"$(cat ";
        line += path;
        line += "; rm -f ";
        line += path;
        line += ")\"";
    }
    return line;
}

// The inner sh writes the session's live file before codex starts, with its own process id ($$)
// and terminal handed to jq through the environment. exec then puts codex in that same process, so
// the pid in the file stays right. The outer shell waits for it and removes the file afterwards.
std::string codexStart(std::string_view id, const std::optional<std::string>& promptFile) {
    std::string line = "f=\"$HOME/";
    line += folders::kHudBelowHome;
    line += "/sessions/";
    line += id;
    line += ".json\"; sh -c 'T=$(tty) P=$$ jq -nc \"{session_id:\\\"";
    line += id;
    line += "\\\",";
    line +=
        "agent:\\\"codex\\\",starting:true,cwd:env.PWD,tty:env.T,pid:(env.P|tonumber),state:\\\"idle\\\",";
    line += "detail:\\\"starting\\\",label:\\\"New Codex session\\\",since:(now|floor),started:(now|floor),";
    if (promptFile) {
        // The word sh fills $0, so the live file is $1 and the prompt file $2. The path travels as
        // an argument because its own single quotes would end the single-quoted script.
        line += "updated:(now|floor)}\" > \"$1\"; exec codex \"$(cat \"$2\"; rm -f \"$2\")\"' sh \"$f\" ";
        line += agent::quoted(*promptFile);
        line += "; rm -f \"$f\"";
    } else {
        line += "updated:(now|floor)}\" > \"$1\"; exec codex' sh \"$f\"; rm -f \"$f\"";
    }
    return line;
}

struct Names {
    std::string_view raw;
    std::string_view name;
};

// claude leaves the switch and shares the final return with any value outside the enum, so there
// is always a name to give.
Names describe(Agent a) noexcept {
    switch (a) {
        case Agent::claude:
            break;
        case Agent::codex:
            return {"codex", "Codex"};
        case Agent::codexApp:
            return {"codex-app", "Codex app"};
    }
    return {"claude", "Claude"};
}

}  // namespace

Agent lenient(const std::optional<std::string>& text) noexcept {
    if (!text) return Agent::claude;
    if (*text == "codex") return Agent::codex;
    if (*text == "codex-app") return Agent::codexApp;
    return Agent::claude;
}

std::optional<Agent> fromRaw(std::string_view raw) noexcept {
    for (Agent a : allCases)
        if (rawValue(a) == raw) return a;
    return std::nullopt;
}

std::string_view rawValue(Agent a) noexcept {
    return describe(a).raw;
}

std::string_view name(Agent a) noexcept {
    return describe(a).name;
}

// Both Codex agents share one tag, so it cannot tell them apart; rawValue can.
std::optional<std::string_view> tag(Agent a) noexcept {
    if (a == Agent::claude) return std::nullopt;
    return "Codex";
}

Home home(Agent a) noexcept {
    return a == Agent::codexApp ? Home::app : Home::terminal;
}

std::optional<std::string> link(Agent a, std::string_view sessionId) {
    if (a != Agent::codexApp) return std::nullopt;
    // An id with a character outside the URL set gets no link; nothing is escaped on its behalf.
    if (!isUrlTail(sessionId)) return std::nullopt;
    std::string url = "codex://threads/";
    url += sessionId;
    return url;
}

std::optional<std::string> resumeCommand(Agent a, std::string_view sessionId) {
    switch (a) {
        case Agent::claude:
            return "claude --resume " + agent::quoted(sessionId);
        case Agent::codex:
            return "codex resume " + agent::quoted(sessionId);
        case Agent::codexApp:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> startCommand(Agent a, std::string_view sessionId,
                                        const std::optional<std::string>& promptFile) {
    // Tested before the agent is looked at, because both start lines insert the id unquoted.
    if (!isFreshId(sessionId)) return std::nullopt;
    switch (a) {
        case Agent::claude:
            return claudeStart(sessionId, promptFile);
        case Agent::codex:
            return codexStart(sessionId, promptFile);
        case Agent::codexApp:
            return std::nullopt;
    }
    return std::nullopt;
}

// sessionId is the new session's id and fromId the one it branches from; in the line they appear
// in the opposite order.
std::optional<std::string> forkCommand(Agent a, std::string_view sessionId, std::string_view fromId) {
    if (a != Agent::claude) return std::nullopt;
    return "claude --resume " + agent::quoted(fromId) + " --fork-session --session-id " +
           agent::quoted(sessionId);
}

// Nothing can be escaped inside single quotes, so each quote closes the word, adds an escaped
// quote and opens it again. An empty word becomes '', which the shell still counts as an argument.
std::string quoted(std::string_view word) {
    std::string out;
    out.reserve(word.size() + 2);
    out += '\'';
    for (char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
    return out;
}

// Asks startCommand itself with an empty id, which isFreshId lets through, so the list follows
// whatever agents have a start line: now claude and codex.
std::vector<Agent> startable() {
    std::vector<Agent> out;
    for (Agent a : allCases)
        if (startCommand(a, "", std::nullopt)) out.push_back(a);
    return out;
}

}  // namespace brindlecove::agent
