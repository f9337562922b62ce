#pragma once

#include "Kernel/Escaped.h"

namespace brindlecove {

// Runs work at a port's edge: whatever it throws (it should not) ends the work,
// never crosses the port. Ports answer with defaults instead of failures.
template <class Work>
void guarded(Work&& work) noexcept {
    try {
        work();
    } catch (...) {
        BC_ESCAPED();
    }
}

}  // namespace brindlecove
