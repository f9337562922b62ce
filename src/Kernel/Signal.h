#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Kernel/Queue.h"

namespace brindlecove {

namespace detail {
// What a connection needs of its signal, whatever the signal's arguments.
struct SignalSlots {
    virtual ~SignalSlots() = default;
    virtual void disconnect(std::size_t token) = 0;
};
}  // namespace detail

// Disconnects its slot when it goes (or on `disconnect()`); movable, not copyable.
// One type for every signal, so an owner keeps its connections in one list.
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ScopedConnection(ScopedConnection&& o) noexcept : state_(std::move(o.state_)), token_(o.token_) {
        o.token_ = 0;
    }
    ScopedConnection& operator=(ScopedConnection&& o) noexcept {
        if (this != &o) {
            disconnect();
            state_ = std::move(o.state_);
            token_ = o.token_;
            o.token_ = 0;
        }
        return *this;
    }
    ~ScopedConnection() { disconnect(); }

    void disconnect() noexcept {
        if (auto s = state_.lock()) s->disconnect(token_);
        state_.reset();
        token_ = 0;
    }
    bool connected() const noexcept { return token_ != 0 && !state_.expired(); }

private:
    template <class...>
    friend class Signal;
    ScopedConnection(std::weak_ptr<detail::SignalSlots> state, std::size_t token)
        : state_(std::move(state)), token_(token) {}
    std::weak_ptr<detail::SignalSlots> state_;
    std::size_t token_ = 0;
};

// A tiny observer list: models announce a change before making it and
// consumers subscribe. Single-threaded (model state lives on the main thread).
//
// The contract:
// - A slot connected during an emit is first called by the next emit.
// - A slot disconnected is never called again, also when that happens during
//   an emit (by an earlier slot, or by the slot itself): the rest of that emit
//   skips it.
// - An emit may run another emit of the same signal (re-entry); each sees the
//   slots connected when it began, less those disconnected since.
// - `subscribe` hands out a `ScopedConnection` that disconnects when it goes.
//   It may outlive the signal: disconnecting then does nothing.
// - The signal may be destroyed by one of its own slots; the emit under way
//   then calls no further slot.
// - Copying a value that holds a signal copies no connection.
template <class... Args>
class Signal {
    struct Entry {
        std::size_t token;
        std::function<void(Args...)> slot;
        bool live = true;
    };
    struct State final : detail::SignalSlots {
        std::vector<std::shared_ptr<Entry>> entries;
        std::size_t last = 0;
        bool alive = true;

        void disconnect(std::size_t t) override {
            for (auto it = entries.begin(); it != entries.end(); ++it) {
                if ((*it)->token == t) {
                    (*it)->live = false;
                    entries.erase(it);
                    return;
                }
            }
        }
    };

public:
    using Slot = std::function<void(Args...)>;
    using Token = std::size_t;

    using ScopedConnection = brindlecove::ScopedConnection;

    Signal() : state_(std::make_shared<State>()) {}
    // Connections belong to the signal, not to the value holding it: a copy
    // starts with none, and assigning keeps the connections it has.
    Signal(const Signal&) : Signal() {}
    Signal& operator=(const Signal&) { return *this; }
    ~Signal() {
        state_->alive = false;
        for (auto& e : state_->entries) e->live = false;
    }

    Token connect(Slot slot) {
        Token t = ++state_->last;
        state_->entries.push_back(std::make_shared<Entry>(Entry{t, std::move(slot)}));
        return t;
    }

    // Connects and hands back the connection's owner.
    [[nodiscard]] ScopedConnection subscribe(Slot slot) {
        const Token t = connect(std::move(slot));
        return ScopedConnection(std::weak_ptr<detail::SignalSlots>(state_), t);
    }

    // Unknown and already disconnected tokens are ignored.
    void disconnect(Token t) { state_->disconnect(t); }

    void emit(Args... args) const {
        // The state is held for the emit: a slot may destroy the signal.
        auto state = state_;
        auto entries = state->entries;
        for (auto& e : entries) {
            if (!state->alive) return;
            if (!e->live) continue;
            // The entry stays alive while its slot runs, even if the slot disconnects itself.
            auto hold = e;
            hold->slot(args...);
        }
    }
    void operator()(Args... args) const { emit(std::forward<Args>(args)...); }

    std::size_t size() const noexcept { return state_->entries.size(); }

private:
    std::shared_ptr<State> state_;
};

// A model's announcement that it is about to change. The models live on the main queue, so
// an announcement from another queue is a fault: checked in debug builds (Kernel/Queue.h).
class WillChange : public Signal<> {
public:
    void emit() const {
#ifndef NDEBUG
        queues::expect(Queue::main, "a model's willChange");
#endif
        Signal<>::emit();
    }
    void operator()() const { emit(); }
};

}  // namespace brindlecove
