#include "WindowFeature/WindowRules.h"

#include <cmath>

#include "Kernel/Config.h"

namespace brindlecove::WindowRules {

double zoomed(double scale, int step) {
    if (step == 0) return 1.0;
    const double next = std::round(scale * 10 + step) / 10;
    // A scale read from a file that is not a number zooms from the low end.
    if (!(next > Config::Zoom::min)) return Config::Zoom::min;
    if (next > Config::Zoom::max) return Config::Zoom::max;
    return next;
}

}  // namespace brindlecove::WindowRules
