#pragma once

// The one gateway through which the terminal hosts talk to Terminal, iTerm2
// and System Events. Every run, from every thread and both entry points,
// holds one lock, so no two scripts ever run at the same time.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace brindlecove {

// Compiles and runs one script and answers its result as text: the empty text
// when the script succeeded without a result, nothing when it could not be
// compiled or failed.
class ScriptEngine {
public:
    virtual ~ScriptEngine() = default;
    virtual std::optional<std::string> execute(const std::string& source) noexcept = 0;
};

// What the terminal hosts need of the runner.
class ScriptRunner {
public:
    virtual ~ScriptRunner() = default;
    // Runs the script now, on the calling thread.
    virtual std::optional<std::string> run(const std::string& source) noexcept = 0;
    // Returns at once; the script runs later unless a newer request overtakes
    // it before its turn. The result is discarded.
    virtual void runLatest(std::string source) noexcept = 0;
};

class AppleScript final : public ScriptRunner {
public:
    // Called on the queue's thread with a request's script once it has passed
    // its newest-request test, before it waits for the run lock.
    using Admitted = std::function<void(const std::string& source)>;

    explicit AppleScript(std::shared_ptr<ScriptEngine> engine, Admitted admitted = {});
    // Finishes the request in hand, drops the rest and stops the queue.
    ~AppleScript() override;
    AppleScript(const AppleScript&) = delete;
    AppleScript& operator=(const AppleScript&) = delete;


    std::optional<std::string> run(const std::string& source) noexcept override;
    void runLatest(std::string source) noexcept override;

    // Blocks until every request made so far has run or been dropped.
    void settle() noexcept;

private:
    struct Request {
        std::int64_t generation;
        std::string source;
    };

    void serve() noexcept;

    // Held for the whole of every run.
    std::mutex lock_;
    std::shared_ptr<ScriptEngine> engine_;

    // Guards latestGeneration_ only; never held together with lock_.
    std::mutex latestLock_;
    std::int64_t latestGeneration_ = 0;

    // The serial queue of newest-only requests.
    std::mutex queueLock_;
    std::condition_variable queueChanged_;
    std::deque<Request> queue_;
    bool serving_ = false;
    bool stopping_ = false;
    std::thread worker_;

    Admitted admitted_;
};

}  // namespace brindlecove
