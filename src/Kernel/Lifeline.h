#pragma once

#include <memory>
#include <utility>

namespace brindlecove {

// Work handed on for later (posted to a queue, put on a scheduler's timer,
// given to a platform callback) may come back after the object that handed it
// on is gone. Such an object owns a `Lifeline`; the work holds a `guard`ed
// closure or a `Weak` and does nothing once the line ended. The line ends with
// its owner, or earlier by `end()` (a destructor whose first steps may let
// queued work run). Single-threaded: locking from another thread gives no
// guarantee that the owner stays alive, so the work comes back to the owner's
// thread first.
template <class T>
class Lifeline {
public:
    // The owner while the line lives, else null.
    class Weak {
    public:
        Weak() = default;
        T* get() const noexcept {
            auto self = line_.lock();
            return self ? *self : nullptr;
        }
        explicit operator bool() const noexcept { return !line_.expired(); }

    private:
        friend class Lifeline;
        explicit Weak(std::weak_ptr<T*> line) : line_(std::move(line)) {}
        std::weak_ptr<T*> line_;
    };

    explicit Lifeline(T& owner) : line_(std::make_shared<T*>(&owner)) {}
    Lifeline(const Lifeline&) = delete;
    Lifeline& operator=(const Lifeline&) = delete;

    void end() noexcept { line_.reset(); }
    Weak weak() const noexcept { return Weak(line_); }

    // `f(owner, args...)` while the line lives; nothing afterwards.
    template <class F>
    auto guard(F f) const {
        return [self = weak(), f = std::move(f)](auto&&... args) {
            if (T* owner = self.get()) f(*owner, std::forward<decltype(args)>(args)...);
        };
    }

private:
    std::shared_ptr<T*> line_;
};

}  // namespace brindlecove
