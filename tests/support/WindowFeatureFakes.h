#pragma once

#include "Kernel/Signal.h"
#include "WindowFeature/WindowSettings.h"
#include "support/NamesFeatureFakes.h"

namespace brindlecove::testing {

// Window settings held in memory; records every save.
using MemoryWindowSettings = RecordingStore<WindowSettingsStore, WindowSettings>;

// Counts the emits of a signal without arguments.
struct Counter {
    explicit Counter(Signal<>& signal) { signal.connect([this] { ++count; }); }
    int count = 0;
};

}  // namespace brindlecove::testing
