#pragma once

// Time for the app shell's loop and clock tests: wall-clock seconds that follow a manual
// executor's virtual time, from a fixed start.

#include "Kernel/Clock.h"
#include "support/ManualExecutor.h"

namespace brindlecove::testing {

// 2023-11-14 22:13:20 UTC.
inline constexpr double kShellEpoch = 1'700'000'000;

class VirtualClock final : public Clock {
public:
    explicit VirtualClock(const ManualExecutor& exec) : exec_(exec) {}
    double now() const override { return kShellEpoch + exec_.now(); }

private:
    const ManualExecutor& exec_;
};

}  // namespace brindlecove::testing
