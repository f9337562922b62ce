#pragma once

// The ids of the places the session features add to the kernel's `desk` and `bin`.

#include "Kernel/PlaceID.h"

namespace brindlecove {

struct PlaceIDs {
    static inline const PlaceID& desk = PlaceID::desk;
    static inline const PlaceID drawer{"drawer"};
    static inline const PlaceID cabinet{"cabinet"};
    static inline const PlaceID& bin = PlaceID::bin;
};

}  // namespace brindlecove
