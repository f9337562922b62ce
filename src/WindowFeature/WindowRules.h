#pragma once

// The window model's pure rules.

namespace brindlecove::WindowRules {

// The text scale after a zoom step: 0 resets to exactly 1.0; otherwise the
// scale moves by tenths (snapping to the nearest tenth first, halves away from
// zero) and stays within 0.7...2.0.
double zoomed(double scale, int step);

}  // namespace brindlecove::WindowRules
