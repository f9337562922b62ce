/*
 * Checks the adapter that asks a local Ollama server over HTTP and turns the outcome into a
 * ModelReply. request and reply are tested alone first: one builds the HTTP request, the other
 * maps body, status and transport error to an answer, a problem or neither. The server tests then
 * run both through ask, mostly against a LoopbackServer or a port where nothing listens. ask
 * delivers its result on another thread, so askAndWait blocks on a future until it is there.
 */
#include "ModelAdapter/Ollama.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>

#include "Kernel/Json.h"
#include "LoopbackServer.h"

namespace brindlecove {
namespace {

using testing::LoopbackServer;

// Asks and waits for the completion, which must come on another thread.
ModelReply askAndWait(Ollama& ollama, const std::string& system = "sys", const std::string& user = "usr") {
    std::promise<ModelReply> promise;
    auto future = promise.get_future();
    const auto asker = std::this_thread::get_id();
    bool otherThread = false;
    ollama.ask(system, user, [&](std::optional<std::string> answer, std::optional<std::string> problem) {
        // A plain bool is enough: it is written before set_value and read after get, and that pair
        // orders the two threads.
        otherThread = std::this_thread::get_id() != asker;
        promise.set_value({std::move(answer), std::move(problem)});
    });
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "no completion";
        // Returning is no option, because the completion refers to locals of this function and a
        // late call would write into a dead frame. Ending the program is the only way out.
        std::abort();
    }
    ModelReply reply = future.get();
    EXPECT_TRUE(otherThread);
    return reply;
}

TEST(OllamaRequest, IsTheChatRequestWithFixedOptions) {
    // Two names show that the model changes only its own field and none of the options.
    for (const char* model : {"qwen3.5:latest", "llama3.2"}) {
        SCOPED_TRACE(model);
        Ollama ollama(model);
        HttpRequest request = ollama.request("the \"system\"\n", "the user");
        EXPECT_EQ(request.url, "http://127.0.0.1:11434/api/chat");
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.headers, (decltype(request.headers){{"Content-Type", "application/json"}}));
        EXPECT_EQ(request.timeout, 60);
        // An assertion that ends the test, because the next line dereferences the body.
        ASSERT_TRUE(request.body);
        auto body = parseJson(*request.body);
        ASSERT_TRUE(body.ok());
        Json expected = {
            {"model", model},
            {"stream", false},
            {"format", "json"},
            {"think", false},
            {"keep_alive", "10m"},
            {"options", {{"temperature", 0}}},
            {"messages", Json::array({Json{{"role", "system"}, {"content", "the \"system\"\n"}},
                                      Json{{"role", "user"}, {"content", "the user"}}})},
        };
        // Compared as parsed values, so the order of the keys in the text does not matter.
        EXPECT_EQ(*body, expected);
        // The JSON library treats 0 and 0.0 as equal, so the comparison above cannot tell them
        // apart and the integer type is checked separately.
        EXPECT_TRUE(body->at("options").at("temperature").is_number_integer());
    }
}

TEST(OllamaReply, MapsEveryOutcome) {
    using Code = TransportError::Code;
    struct Case {
        const char* what;
        std::optional<std::string> body;
        std::optional<long> status;
        std::optional<TransportError> error;
        ModelReply want;
    };
    const std::string pull = "Ollama has no qwen3.5:latest. Run: ollama pull qwen3.5:latest";
    // A transport error comes first and hides even a usable body. A 404 gives the pull hint with
    // or without a body. An "error" that is not text is skipped, so {"error":3} beside the content
    // "ok" answers "ok". Content counts even with status 500, and where nothing usable is found
    // the reply stays empty, with no problem either.
    const std::vector<Case> cases = {
        {"answer",
         R"({"message":{"role":"assistant","content":"{\"speak\":false}"},"done":true})",
         200,
         std::nullopt,
         {"{\"speak\":false}", std::nullopt}},
        {"refused",
         std::nullopt,
         std::nullopt,
         TransportError{Code::cannotConnectToHost, "x"},
         {std::nullopt, "Ollama isn't running."}},
        {"timed out",
         std::nullopt,
         std::nullopt,
         TransportError{Code::timedOut, "The request timed out."},
         {std::nullopt, "Ollama: The request timed out."}},
        {"other transport error wins over a body",
         R"({"message":{"content":"x"}})",
         200,
         TransportError{Code::other, "Connection reset."},
         {std::nullopt, "Ollama: Connection reset."}},
        {"404", R"({"error":"model 'qwen3.5:latest' not found"})", 404, std::nullopt, {std::nullopt, pull}},
        {"404 without a body", std::nullopt, 404, std::nullopt, {std::nullopt, pull}},
        {"error text",
         R"({"error":"\"qwen3.5:latest\" does not support thinking"})",
         400,
         std::nullopt,
         {std::nullopt, "Ollama: \"qwen3.5:latest\" does not support thinking"}},
        {"error not a text is passed over",
         R"({"error":3,"message":{"content":"ok"}})",
         200,
         std::nullopt,
         {"ok", std::nullopt}},
        {"content whatever the status",
         R"({"message":{"content":"ok"}})",
         500,
         std::nullopt,
         {"ok", std::nullopt}},
        {"content not a text", R"({"message":{"content":{"speak":true}}})", 200, std::nullopt, {}},
        {"message without content", R"({"message":{"role":"assistant"}})", 200, std::nullopt, {}},
        {"failing status, no error", R"({"detail":"x"})", 500, std::nullopt, {}},
        {"body not JSON", "<html>502</html>", 502, std::nullopt, {}},
        {"body not an object", R"(["x"])", 200, std::nullopt, {}},
        {"no body, no status", std::nullopt, std::nullopt, std::nullopt, {}},
    };
    Ollama ollama("qwen3.5:latest");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ollama.reply(c.body, c.status, c.error), c.want);
    }
}

TEST(OllamaServer, AnswerReachesTheCompletionAndTheRequestIsAsBuilt) {
    LoopbackServer server(
        200,
        R"({"model":"m","message":{"role":"assistant","content":"{\"speak\": true, \"line\": \"Ready.\"}"},"done":true})");
    // The second argument replaces the default address that the request test sees.
    Ollama ollama("m", server.url());
    // A long system prompt, as the companion's own is.
    std::string system(3000, 's');
    EXPECT_EQ(askAndWait(ollama, system, "usr"),
              (ModelReply{"{\"speak\": true, \"line\": \"Ready.\"}", std::nullopt}));

    auto received = server.received();
    // Ends the test if the count is wrong, because received[0] is read next. No wait is needed:
    // the server stores the request before it sends the answer.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].head.starts_with("POST /api/chat HTTP/1.1\r\n")) << received[0].head;
    EXPECT_NE(received[0].head.find("Content-Type: application/json\r\n"), std::string::npos);
    // What arrived must be byte for byte what request builds, so testing request alone also covers
    // what is sent.
    EXPECT_EQ(received[0].body, *ollama.request(system, "usr").body);
}

TEST(OllamaServer, FailuresBecomeProblems) {
    {
        LoopbackServer server(404, R"({"error":"model 'm' not found"})");
        Ollama ollama("m", server.url());
        // The hint is built from the model name given to the constructor; the server's own error
        // text does not appear in it.
        EXPECT_EQ(askAndWait(ollama), (ModelReply{std::nullopt, "Ollama has no m. Run: ollama pull m"}));
    }
    {
        LoopbackServer server(400, R"({"error":"\"m\" does not support thinking"})");
        Ollama ollama("m", server.url());
        // Unlike the 404 above, a 400 passes the server's error text on after the prefix.
        EXPECT_EQ(askAndWait(ollama), (ModelReply{std::nullopt, "Ollama: \"m\" does not support thinking"}));
    }
    {
        Ollama ollama("m", "http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()) + "/api/chat");
        EXPECT_EQ(askAndWait(ollama), (ModelReply{std::nullopt, "Ollama isn't running."}));
    }
    {
        LoopbackServer server(0, "");  // takes the request and never answers
        // The 0.3 second deadline is far below the 20 seconds askAndWait allows, so the adapter's
        // own timeout is what ends the wait. The server is declared first and so outlives the
        // adapter.
        Ollama ollama("m", server.url(), 0.3);
        EXPECT_EQ(askAndWait(ollama), (ModelReply{std::nullopt, "Ollama: The request timed out."}));
    }
}

TEST(OllamaServer, NeverGoesThroughAProxy) {
    LoopbackServer server(200, R"({"message":{"content":"direct"}})");
    // A proxy that would refuse every connection.
    std::string proxy = "http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort());
    // Both spellings are set, since HTTP clients differ in which they read. The exemption lists
    // are removed because they could spare the loopback address and let the test pass without
    // proving anything.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy"})
        ::setenv(name, proxy.c_str(), 1);
    ::unsetenv("NO_PROXY");
    ::unsetenv("no_proxy");
    Ollama ollama("m", server.url());
    ModelReply reply = askAndWait(ollama);
    // Removed before the check, because the environment belongs to the whole process and would
    // reach later tests.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy"}) ::unsetenv(name);
    EXPECT_EQ(reply, (ModelReply{"direct", std::nullopt}));
}

TEST(OllamaServer, SpeaksNothingButPlainHttp) {
    // A client that accepted file addresses could read this path and return its content. The
    // request must end as a problem instead, still through the completion.
    Ollama ollama("m", "file:///etc/passwd");
    ModelReply reply = askAndWait(ollama);
    EXPECT_FALSE(reply.answer);
    ASSERT_TRUE(reply.problem);
    // Only the prefix is checked, which leaves the wording after it open.
    EXPECT_TRUE(reply.problem->starts_with("Ollama: ")) << *reply.problem;
}

}  // namespace
}  // namespace brindlecove
