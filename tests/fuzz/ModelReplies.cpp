// What the language models answer: the claude command's output, Ollama's reply body, and the
// companion's answer inside either.

#include "CompanionSubsystem/Prompt.h"
#include "FuzzCheck.h"
#include "ModelAdapter/HaikuCLI.h"
#include "ModelAdapter/Ollama.h"

using namespace brindlecove;

BC_FUZZ_TARGET(bytes) {
    static const Ollama ollama("llama3.2");
    HaikuCLI::reply(bytes, 0);
    ollama.reply(std::string(bytes), 200, std::nullopt);
    ollama.reply(std::string(bytes), 404, std::nullopt);
    if (auto line = Prompt::parse(bytes)) fuzz::check(!line->empty(), "a spoken line is never empty");
}
