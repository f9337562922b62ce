#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace brindlecove {

// A tiny observer list: models announce a change before making it and
// consumers subscribe. Single-threaded (model state lives on the main thread).
template <class... Args>
class Signal {
public:
    using Slot = std::function<void(Args...)>;
    using Token = std::size_t;

    Token connect(Slot slot) {
        Token t = ++last_;
        slots_.emplace_back(t, std::move(slot));
        return t;
    }

    void disconnect(Token t) {
        for (auto it = slots_.begin(); it != slots_.end(); ++it) {
            if (it->first == t) {
                slots_.erase(it);
                return;
            }
        }
    }

    // Slots connected or disconnected during an emit take effect next time.
    void emit(Args... args) const {
        auto copy = slots_;
        for (auto& [t, s] : copy) s(args...);
    }
    void operator()(Args... args) const { emit(std::forward<Args>(args)...); }

    std::size_t size() const noexcept { return slots_.size(); }

private:
    std::vector<std::pair<Token, Slot>> slots_;
    Token last_ = 0;
};

}  // namespace brindlecove
