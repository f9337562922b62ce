#pragma once

// The port through which the companion asks a language model one question
// per finished turn.

#include <functional>
#include <optional>
#include <string>

namespace brindlecove {

// What one question came to: an answer, a problem text for the user, or
// neither (the model gave nothing usable and there is nothing to report).
struct ModelReply {
    std::optional<std::string> answer;
    std::optional<std::string> problem;

    bool operator==(const ModelReply&) const = default;
};

class CompanionModel {
public:
    // Called exactly once per question, never on the main thread. `ask` runs on the companion queue.
    using Completion =
        std::function<void(std::optional<std::string> answer, std::optional<std::string> problem)>;

    virtual ~CompanionModel() = default;

    // Asks with the system prompt and the user message. An adapter may call
    // `then` before it returns (and block until then) or later on a thread
    // of its own; callers must cope with both.
    virtual void ask(const std::string& system, const std::string& user, Completion then) noexcept = 0;
};

}  // namespace brindlecove
