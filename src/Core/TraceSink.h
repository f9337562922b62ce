#pragma once

#include "Core/TraceEntry.h"

namespace brindlecove {

// Receives every trace entry of the engine.
class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual void write(const TraceEntry& entry) noexcept = 0;
};

}  // namespace brindlecove
