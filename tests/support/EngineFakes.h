#pragma once

// Clocks and a ledger store for driving the dispatcher in tests.

#include "Core/LedgerStore.h"
#include "Kernel/Clock.h"

namespace brindlecove::testing {

// Always the same instant.
class FixedClock final : public Clock {
public:
    explicit FixedClock(double at) : at_(at) {}
    double now() const override { return at_; }

private:
    double at_;
};

// Each read returns the current time, then moves it on by `step` seconds.
class SteppingClock final : public Clock {
public:
    SteppingClock(double start, double step) : next_(start), step_(step) {}
    double now() const override {
        double t = next_;
        next_ += step_;
        return t;
    }

private:
    mutable double next_;
    double step_;
};

// Counts the saves.
class CountingStore final : public LedgerStore {
public:
    void save(const Ledger&) noexcept override { ++saves; }
    int saves = 0;
};

}  // namespace brindlecove::testing
