#pragma once

// A trace sink for tests: keeps the lines in memory, in the order written.

#include <new>
#include <string>
#include <vector>

#include "Core/Trace.h"
#include "Kernel/Escaped.h"

namespace brindlecove {

class TraceLog final : public TraceSink {
public:
    void write(const TraceEntry& entry) noexcept override {
        try {
            lines_.push_back(TraceLine::json(entry));
        } catch (const std::bad_alloc&) {
            // Out of memory: the line is lost, the engine goes on.
        } catch (...) {
            BC_ESCAPED();
        }
    }
    const std::vector<std::string>& lines() const noexcept { return lines_; }

private:
    std::vector<std::string> lines_;
};

}  // namespace brindlecove
