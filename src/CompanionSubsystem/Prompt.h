#pragma once

// The words of the companion's conversation with a language model: the fixed
// system prompt, the user message that presents one finished turn, and the
// reading of the model's answer into a notice line or silence.

#include <optional>
#include <string>
#include <string_view>

#include "CompanionSubsystem/TurnReader.h"
#include "Core/CompanionPort.h"

namespace brindlecove::Prompt {

// Tells the model when a finished turn deserves a notice and how to answer.
extern const std::string_view system;

// The message presenting one turn of a session (only its title is shown). Nothing in
// the texts is escaped: they stand between "<<<" and ">>>" lines as they are.
std::string user(const TurnToRead& toRead, const Turn& turn);
std::string user(std::string_view title, const Turn& turn);

// The notice line of an answer, or none for silence: the span from the first
// "{" to the last "}" must be a JSON object with "speak" true and a "line"
// that is not blank. Prose or code fences around the object are ignored.
std::optional<std::string> parse(std::string_view answer);

}  // namespace brindlecove::Prompt
