#pragma once

// Stand-ins for the companion's model port: one that holds every question
// until the test answers it (like a server that answers later, on a thread
// of its own), and one that answers at once with a fixed reply (like a
// command-line run that blocks until it is done).

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ModelAdapter/CompanionModel.h"

namespace brindlecove::testing {

class HeldModel final : public CompanionModel {
public:
    struct Question {
        std::string system;
        std::string user;
    };

    void ask(const std::string& system, const std::string& user, Completion then) noexcept override {
        std::lock_guard<std::mutex> guard(mutex_);
        questions_.push_back({system, user});
        pending_.push_back(std::move(then));
    }

    std::size_t asked() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return questions_.size();
    }
    Question question(std::size_t index) const {
        std::lock_guard<std::mutex> guard(mutex_);
        return questions_.at(index);
    }
    // Completes the oldest question not answered yet; false when there is none.
    bool answer(std::optional<std::string> answer, std::optional<std::string> problem = std::nullopt) {
        Completion then;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (answered_ >= pending_.size()) return false;
            then = std::move(pending_[answered_++]);
        }
        then(std::move(answer), std::move(problem));
        return true;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Question> questions_;
    std::vector<Completion> pending_;
    std::size_t answered_ = 0;
};

class ReplyingModel final : public CompanionModel {
public:
    explicit ReplyingModel(ModelReply reply) : reply_(std::move(reply)) {}

    void ask(const std::string&, const std::string& user, Completion then) noexcept override {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            users_.push_back(user);
        }
        then(reply_.answer, reply_.problem);
    }

    std::vector<std::string> users() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return users_;
    }

private:
    const ModelReply reply_;
    mutable std::mutex mutex_;
    std::vector<std::string> users_;
};

// A model answer that speaks the line.
inline std::string speaking(const std::string& line) {
    return R"({"speak": true, "line": ")" + line + R"("})";
}

}  // namespace brindlecove::testing
