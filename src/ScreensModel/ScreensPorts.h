#pragma once

// The small ports the HUD's models need from the app shell.

#include <functional>
#include <utility>

#include "Kernel/Executor.h"

namespace brindlecove {

// Runs work once some seconds have passed, on the main thread.
class Scheduler {
public:
    using Work = std::function<void()>;
    virtual ~Scheduler() = default;
    virtual void after(double seconds, Work work) noexcept = 0;
};

// The scheduler over the main executor.
class ExecutorScheduler final : public Scheduler {
public:
    explicit ExecutorScheduler(Executor& main) : main_(main) {}
    void after(double seconds, Work work) noexcept override { main_.postAfter(seconds, std::move(work)); }

private:
    Executor& main_;
};

}  // namespace brindlecove
