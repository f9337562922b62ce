#pragma once

// Asks a model in a local Ollama server over HTTP, so nothing leaves the
// machine: the request never goes through a proxy and only plain HTTP is spoken.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Kernel/Config.h"
#include "ModelAdapter/CompanionModel.h"

namespace brindlecove {

struct HttpRequest {
    std::string url;
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
    double timeout = 0;  // seconds

    bool operator==(const HttpRequest&) const = default;
};

// Why a request got no HTTP answer.
struct TransportError {
    enum class Code { cannotConnectToHost, timedOut, other };
    Code code = Code::other;
    std::string description;

    bool operator==(const TransportError&) const = default;
};

class Ollama final : public CompanionModel {
public:
    // The chat endpoint of the local server.
    static constexpr std::string_view defaultURL = "http://127.0.0.1:11434/api/chat";

    explicit Ollama(std::string model, std::string url = std::string(defaultURL),
                    double timeout = Config::Companion::timeout);

    const std::string& model() const noexcept { return model_; }
    const std::string& url() const noexcept { return url_; }

    // Returns at once; `then` runs later on a thread of the request's own.
    void ask(const std::string& system, const std::string& user, Completion then) noexcept override;

    // The chat request: POST of a JSON body, non-streaming, JSON format, no thinking.
    HttpRequest request(std::string_view system, std::string_view user) const;

    // The answer or problem that a finished request comes to.
    ModelReply reply(const std::optional<std::string>& body, std::optional<long> status,
                     const std::optional<TransportError>& error) const;

private:
    std::string model_;
    std::string url_;
    double timeout_;
};

}  // namespace brindlecove
