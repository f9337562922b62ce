/*
 * Implements the wall-clock time source.
 */
#include "Kernel/Clock.h"

#include <chrono>

namespace brindlecove {

double SystemClock::now() const {
    using namespace std::chrono;
    // Not monotonic: a system clock adjustment can move it backwards.
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace brindlecove
