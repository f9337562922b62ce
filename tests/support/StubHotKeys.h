#pragma once

// Hot keys for tests, where no global hot keys exist. Every registration fails
// (at once, or held until `answerHeld` when `holdAnswers` is set) and nothing is
// ever pressed by the system; `press` stands in for the platform's delivery.
//
//   StubHotKeys keys;
//   HotKey invisible(keys, hotKeyCombos[0], [&] { ... });
//   keys.press(invisible.id());  // what the platform does on a press

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "AppShellModel/HotKeys.h"
#include "Kernel/Escaped.h"

namespace brindlecove {

class StubHotKeys final : public HotKeys {
public:
    struct Registration {
        std::uint32_t key, modifiers, signature, id;
        bool operator==(const Registration&) const = default;
    };

    void installHandler(Handler handler) noexcept override {
        try {
            handlers_.push_back(std::move(handler));
        } catch (...) {
            BC_ESCAPED();
        }
    }

    void registerKey(std::uint32_t key, std::uint32_t modifiers, std::uint32_t signature, std::uint32_t id,
                     Answer answer) noexcept override {
        try {
            asked_.push_back({key, modifiers, signature, id});
            if (holdAnswers) {
                held_.emplace_back(id, std::move(answer));
                return;
            }
            const bool accepted = std::find(accepts.begin(), accepts.end(), id) != accepts.end();
            if (answer) answer(accepted ? 0 : status);
        } catch (...) {
            BC_ESCAPED();
        }
    }

    // Delivers a press; answers whether a handler took it.
    bool press(std::uint32_t id) const {
        auto handlers = handlers_;
        for (const auto& handler : handlers)
            if (handler && handler(id)) return true;
        return false;
    }
    const std::vector<Registration>& asked() const noexcept { return asked_; }
    // Gives every held registration its answer: `refusal`, or 0 for the ids in `accepted`.
    void answerHeld(int refusal = kUnavailable, const std::vector<std::uint32_t>& accepted = {}) {
        auto held = std::move(held_);
        held_.clear();
        for (auto& [id, answer] : held) {
            const bool yes = std::find(accepted.begin(), accepted.end(), id) != accepted.end();
            if (answer) answer(yes ? 0 : refusal);
        }
    }

    // What registrations answer: 0 for the ids in `accepts`, else `status`.
    int status = kUnavailable;
    std::vector<std::uint32_t> accepts;
    bool holdAnswers = false;

private:
    std::vector<Handler> handlers_;
    std::vector<Registration> asked_;
    std::vector<std::pair<std::uint32_t, Answer>> held_;
};

}  // namespace brindlecove
