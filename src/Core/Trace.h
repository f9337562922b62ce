#pragma once

// The engine's trace: one line of JSON per event (an envelope taken from the
// queue, a step run, a trigger refused), and the sinks that receive the lines.
//
//   {"received":{"id":"m1","at":"2024-05-01T12:00:00.000Z","from":"clock","trigger":"SummarizeTick",
//                "data":{},"root":"m1"}}
//   {"ran":{"id":"s1","at":"2024-05-01T12:00:00.000Z","step":"SummarizeSessions","on":"integrations",
//           "data":{},"result":"done","for":"m1"}}
//
// The line's own keys keep this fixed order; objects inside a value have their
// keys sorted; "/" is written as is; a value that cannot be written is null.

#include <functional>
#include <string>
#include <string_view>

#include "Core/TraceEntry.h"
#include "Core/TraceSink.h"

namespace brindlecove {

namespace TraceLine {
// The line for one entry, without a line break. Never fails.
std::string json(const TraceEntry& entry);
// An instant as "2024-05-01T12:00:00.000Z": UTC, milliseconds rounded down.
// Empty when the time cannot be written (not finite, or out of the calendar's range).
std::string stamp(double secondsSince1970);
}  // namespace TraceLine

// Passes each line to a function; the program's sink, whose function appends to
// the month's trace file.
class KeptTrace final : public TraceSink {
public:
    using Append = std::function<void(const std::string& line)>;
    explicit KeptTrace(Append append) : append_(std::move(append)) {}
    // What `append` does with the line stays with it, a throw included.
    void write(const TraceEntry& entry) noexcept override;

private:
    Append append_;
};

// Discards every entry.
class NoTrace final : public TraceSink {
public:
    void write(const TraceEntry&) noexcept override {}
};

}  // namespace brindlecove
