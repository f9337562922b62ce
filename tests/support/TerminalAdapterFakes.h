#pragma once

// A script runner that records every script it is handed and answers canned
// replies, for tests of the terminal hosts and of what uses them.

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "TerminalAdapter/AppleScript.h"

namespace brindlecove::testing {

class RecordingScriptRunner final : public ScriptRunner {
public:
    // Answers for run(), in order; once they are used up, run() answers nothing.
    void reply(std::optional<std::string> answer) {
        std::lock_guard guard(lock_);
        replies_.push_back(std::move(answer));
    }

    std::optional<std::string> run(const std::string& source) noexcept override {
        std::lock_guard guard(lock_);
        ran_.push_back(source);
        if (replies_.empty()) return std::nullopt;
        std::optional<std::string> answer = std::move(replies_.front());
        replies_.pop_front();
        return answer;
    }

    void runLatest(std::string source) noexcept override {
        std::lock_guard guard(lock_);
        latest_.push_back(std::move(source));
    }

    std::vector<std::string> ran() const {
        std::lock_guard guard(lock_);
        return ran_;
    }
    std::vector<std::string> latest() const {
        std::lock_guard guard(lock_);
        return latest_;
    }

private:
    mutable std::mutex lock_;
    std::deque<std::optional<std::string>> replies_;
    std::vector<std::string> ran_;
    std::vector<std::string> latest_;
};

}  // namespace brindlecove::testing
