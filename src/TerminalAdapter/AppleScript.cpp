#include "TerminalAdapter/AppleScript.h"
#include <system_error>

#include "Kernel/Escaped.h"
#include "TerminalAdapter/OsascriptEngine.h"

namespace brindlecove {

AppleScript::AppleScript(std::shared_ptr<ScriptEngine> engine, Admitted admitted)
    : engine_(std::move(engine)), admitted_(std::move(admitted)) {}

AppleScript::~AppleScript() {
    {
        std::lock_guard guard(queueLock_);
        stopping_ = true;
        queue_.clear();
    }
    queueChanged_.notify_all();
    if (worker_.joinable()) worker_.join();
}

std::optional<std::string> AppleScript::run(const std::string& source) noexcept {
    std::lock_guard guard(lock_);
    if (!engine_) return std::nullopt;
    return engine_->execute(source);
}

void AppleScript::runLatest(std::string source) noexcept {
    try {
        std::int64_t generation;
        {
            std::lock_guard guard(latestLock_);
            generation = ++latestGeneration_;
        }
        std::lock_guard guard(queueLock_);
        if (stopping_) return;
        queue_.push_back({generation, std::move(source)});
        if (!worker_.joinable()) worker_ = std::thread([this] { serve(); });
    } catch (const std::system_error&) {
        // No thread or no memory: the request is dropped, as an overtaken one would be.
        return;
    } catch (const std::bad_alloc&) {
        // No thread or no memory: the request is dropped, as an overtaken one would be.
        return;
    } catch (...) {
        BC_ESCAPED();
        // Anything else is a fault: told once, with the same answer.
        return;
    }
    queueChanged_.notify_all();
}

void AppleScript::serve() noexcept {
    std::unique_lock queueGuard(queueLock_);
    for (;;) {
        queueChanged_.wait(queueGuard, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) break;
        Request request = std::move(queue_.front());
        queue_.pop_front();
        serving_ = true;
        queueGuard.unlock();

        // The newest-request test is made once, before waiting for the run lock:
        // a request that passes runs even if a newer one arrives meanwhile.
        bool newest;
        {
            std::lock_guard guard(latestLock_);
            newest = latestGeneration_ == request.generation;
        }
        if (newest) {
            if (admitted_) admitted_(request.source);
            (void)run(request.source);
        }

        queueGuard.lock();
        serving_ = false;
        queueChanged_.notify_all();
    }
    serving_ = false;
    queueChanged_.notify_all();
}

void AppleScript::settle() noexcept {
    std::unique_lock guard(queueLock_);
    queueChanged_.wait(guard, [this] { return stopping_ || (queue_.empty() && !serving_); });
}

}  // namespace brindlecove
