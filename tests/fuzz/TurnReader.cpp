// The end of a transcript as the companion reads it, for Claude Code and for Codex.

#include "CompanionSubsystem/TurnReader.h"
#include "CompanionSubsystem/TurnText.h"
#include "FuzzCheck.h"

using namespace brindlecove;

BC_FUZZ_TARGET(bytes) {
    std::string text = TurnText::decodeReplacing(bytes);
    std::vector<std::string_view> lines;
    std::string_view rest(text);
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        lines.push_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    for (Agent agent : {Agent::claude, Agent::codex}) TurnReader::lastTurn(lines, agent);
}
