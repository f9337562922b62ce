#pragma once

namespace brindlecove {

// The time source: seconds since 1970-01-01 00:00:00 UTC, with a fraction.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
};

// Reads the system's current time.
class SystemClock final : public Clock {
public:
    double now() const override;
};

}  // namespace brindlecove
