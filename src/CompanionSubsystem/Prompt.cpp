/*
 * Builds the message that shows a model one finished turn, and reduces the model's answer to a
 * sentence or silence. The system prompt asks for a JSON object with `speak` and `line`, and
 * `parse` looks up exactly those keys, so the two must change together. An answer `parse` can't
 * use gives none, just as a chosen silence does.
 */
#include "CompanionSubsystem/Prompt.h"

#include "CompanionSubsystem/TurnText.h"
#include "Kernel/Json.h"

namespace brindlecove::Prompt {

namespace {

constexpr char kSystem[] =
    "You watch a developer's coding-agent sessions. One session's turn just ended. Decide "
    "whether it ended with something READY for the developer to act on now. If it did, say "
    "what it is in one sentence. If not, stay silent.\n"
    "\n"
    "Speak only when the turn ended with one of these:\n"
    "- something to review or try: a pull request opened, a build or page to look at, a "
    "result to check;\n"
    "- a real decision with options that blocks the session's next step;\n"
    "- something finished that the developer was waiting on: a deploy, a migration, a long "
    "test run, an install.\n"
    "\n"
    "Stay silent for:\n"
    "- progress talk (\"I've updated the file\", \"next I'll\u2026\"), plans, explanations, answers "
    "to a question;\n"
    "- a turn that ends mid-conversation, where the developer would type next anyway;\n"
    "- a trivial question, or a request for permission;\n"
    "- an error the agent is still working on;\n"
    "- anything you are not sure about. When in doubt, stay silent. Most turns are silent.\n"
    "\n"
    "The sentence is a tap on the shoulder from a colleague who glanced at the session: what "
    "is ready, and what the developer would do with it. At most 10 words. Write it for "
    "someone who has not read the conversation:\n"
    "- no session name (it is shown separately);\n"
    "- no details from inside the conversation: no option letters, file names, code names, "
    "branch names, test counts, or lists of what changed;\n"
    "- a PR number only when the thing to do is to review or merge that PR;\n"
    "- plain words, no jargon, no exclamation marks, no emoji, no \"I\", no \"you might want "
    "to\".\n"
    "\n"
    "Good: \"The motion preview is ready to look at.\" / \"PR #56 is ready to merge.\" / \"Needs "
    "your call: merge now or add the tooltip first?\" / \"The deploy finished and the site is "
    "live.\"\n"
    "Bad: \"PR #212 reworks onboarding to option C with the three-step stepper, plus a demo "
    "at stepper.html.\" (crammed with details only the conversation explains)\n"
    "\n"
    "Answer with JSON only: {\"speak\": false} or {\"speak\": true, \"line\": \"<the sentence>\"}";

}  // namespace

// `kSystem` is an array, so `sizeof` gives its bytes including the closing null, which the minus
// one leaves out. With a pointer instead, the view would shrink to the pointer's size less one.
const std::string_view system{kSystem, sizeof kSystem - 1};

std::string user(std::string_view title, const Turn& turn) {
    std::string text;
    // The fixed labels and markers take 103 bytes, so 128 covers them without a second allocation.
    // Longer labels would still work, only with a reallocation.
    text.reserve(title.size() + turn.prompt.size() + turn.reply.size() + 128);
    text += "Session name: ";
    text += title;
    text += "\n\nThe developer's last message:\n<<<\n";
    text += turn.prompt;
    text += "\n>>>\n\nThe agent's reply that ended the turn:\n<<<\n";
    text += turn.reply;
    text += "\n>>>";
    return text;
}

std::string user(const TurnToRead& toRead, const Turn& turn) {
    return user(toRead.title, turn);
}

std::optional<std::string> parse(std::string_view answer) {
    std::size_t open = answer.find('{');
    std::size_t close = answer.rfind('}');
    // In "} {" the last closing brace comes before the first opening one, and the length computed
    // below would wrap around.
    if (open == std::string_view::npos || close == std::string_view::npos || close <= open)
        return std::nullopt;
    // For `Sure: {"speak": false}` the braces are at 6 and 21, so 16 bytes are parsed. Two objects
    // with prose between them form one span that isn't valid JSON, which counts as silence.
    Json object = parseJsonOrDiscarded(answer.substr(open, close + 1 - open));
    if (!object.is_object()) return std::nullopt;

    // Only a JSON boolean speaks: 1, "true" and the like are silence.
    auto speak = object.find("speak");
    if (speak == object.end() || !speak->is_boolean() || !speak->get<bool>()) return std::nullopt;
    auto line = object.find("line");
    // The type is tested before `get_ref` asks for a string, so a number or null as the line is
    // silence too.
    if (line == object.end() || !line->is_string()) return std::nullopt;

    std::string sentence = TurnText::trimmed(line->get_ref<const std::string&>());
    if (sentence.empty()) return std::nullopt;
    return sentence;
}

}  // namespace brindlecove::Prompt
