/*
 * Sends one chat question to the model server through libcurl and turns whatever comes back into
 * an answer or a problem text. ask builds the request on the calling thread; a detached thread
 * then runs perform, which blocks until the transfer ends, and hands its outcome through reply to
 * the completion. request and reply do no I/O, so the message format and the error wording stay
 * apart from the transfer.
 */
#include "ModelAdapter/Ollama.h"

#include <curl/curl.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "Kernel/Escaped.h"
#include "Kernel/Json.h"
#include "Kernel/Queue.h"

namespace brindlecove {

namespace {

// Global setup has to precede the other libcurl calls; call_once makes parallel constructors wait
// for the one that runs it.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Exactly one of body and error is set. status is independent: a transfer that times out after the
// headers has both a status and an error, and its partial body is dropped.
struct HttpOutcome {
    std::optional<std::string> body;
    std::optional<long> status;
    std::optional<TransportError> error;
};

// libcurl may call this many times per response with unterminated data, so the length is passed
// along. Returning a number other than the bytes offered would abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* into) {
    static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
}

TransportError transportError(CURLcode code, const char* detail) {
    TransportError error;
    switch (code) {
        case CURLE_COULDNT_CONNECT:
            error.code = TransportError::Code::cannotConnectToHost;
            error.description = "Could not connect to the server.";
            return error;
        case CURLE_OPERATION_TIMEDOUT:
            error.code = TransportError::Code::timedOut;
            error.description = "The request timed out.";
            return error;
        // The error buffer can stay empty, in which case libcurl's general text for the code is
        // used. The code itself keeps its default, other.
        default:
            error.description = detail && *detail ? detail : curl_easy_strerror(code);
            return error;
    }
}

// Runs the request to its end on the calling thread.
HttpOutcome perform(const HttpRequest& request) {
    HttpOutcome outcome;
    CURL* curl = curl_easy_init();
    if (!curl) {
        outcome.error = TransportError{TransportError::Code::other, "Couldn't start the request."};
        return outcome;
    }
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    // A body over a kilobyte would otherwise wait for "100 Continue" first.
    headers = curl_slist_append(headers, "Expect:");

    std::string received;
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.body) {
        // libcurl keeps this pointer without copying the bytes, so the request must outlive the
        // transfer. The explicit size lets a body contain NUL bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // Transcripts must not leave the machine: no proxy from the environment,
    // no redirects, nothing but plain HTTP.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // libcurl takes whole milliseconds: 2.5 seconds becomes 2500. A value that rounds to 0 means
    // no time limit.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::lround(request.timeout * 1000)));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);

    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 0) outcome.status = status;
    if (code == CURLE_OK)
        outcome.body = std::move(received);
    else
        outcome.error = transportError(code, detail);

    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return outcome;
}

}  // namespace

Ollama::Ollama(std::string model, std::string url, double timeout)
    : model_(std::move(model)), url_(std::move(url)), timeout_(timeout) {
    initCurlOnce();
}

HttpRequest Ollama::request(std::string_view system, std::string_view user) const {
    // With streaming off the answer comes as one JSON object, which is what reply parses; a
    // streamed answer would be a series of objects.
    Json body = {
        {"model", model_},
        {"stream", false},
        {"format", "json"},
        {"think", false},
        {"keep_alive", Config::Companion::keepAlive},
        {"options", {{"temperature", 0}}},
        {"messages", Json::array({Json{{"role", "system"}, {"content", system}},
                                  Json{{"role", "user"}, {"content", user}}})},
    };
    return HttpRequest{url_, "POST", {{"Content-Type", "application/json"}}, dumpJson(body), timeout_};
}

ModelReply Ollama::reply(const std::optional<std::string>& body, std::optional<long> status,
                         const std::optional<TransportError>& error) const {
    if (error) {
        if (error->code == TransportError::Code::cannotConnectToHost)
            return {std::nullopt, "Ollama isn't running."};
        return {std::nullopt, "Ollama: " + error->description};
    }
    Json object;
    if (body) {
        Json parsed = parseJsonOrDiscarded(*body);
        if (parsed.is_object()) object = std::move(parsed);
    }
    // Judged before the body, so a missing model gets the pull hint even when the server also sent
    // its own error text.
    if (status == 404) return {std::nullopt, "Ollama has no " + model_ + ". Run: ollama pull " + model_};
    // A missing, unparsable or non-object body ends here with neither an answer nor a problem.
    if (!object.is_object()) return {};
    if (auto e = object.find("error"); e != object.end() && e->is_string())
        return {std::nullopt, "Ollama: " + e->get<std::string>()};
    if (auto m = object.find("message"); m != object.end() && m->is_object()) {
        if (auto c = m->find("content"); c != m->end()) {
            if (c->is_string()) return {c->get<std::string>(), std::nullopt};
            return {};
        }
    }
    return {};
}

// The closure holds copies of the request and of this object, so the adapter may be destroyed
// while the detached thread still runs. When no thread can be started, the whole request and the
// completion run before this returns.
void Ollama::ask(const std::string& system, const std::string& user, Completion then) noexcept {
    BC_ON_QUEUE(Queue::companion);
    // Shared, so the question survives a thread that fails to start.
    auto run = std::make_shared<std::function<void()>>(
        [request = request(system, user), self = *this, then = std::move(then)] {
            HttpOutcome outcome = perform(request);
            ModelReply r = self.reply(outcome.body, outcome.status, outcome.error);
            then(std::move(r.answer), std::move(r.problem));
        });
    try {
        std::thread([run] { (*run)(); }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: answer on the caller's own thread instead.
        (*run)();
    } catch (...) {
        BC_ESCAPED();
        // Anything else is a fault: told once, with the same answer.
        (*run)();
    }
}

}  // namespace brindlecove
