#pragma once

#include <vector>

#include "NamesFeature/NamesPorts.h"

namespace brindlecove::testing {

// An in-memory store for any port with `Value load()` and `save(const Value&)`;
// records every save.
template <class Port, class Value>
class RecordingStore final : public Port {
public:
    explicit RecordingStore(Value initial = {}) : stored(std::move(initial)) {}

    Value load() noexcept override {
        ++loads;
        return stored;
    }
    void save(const Value& value) noexcept override {
        stored = value;
        saves.push_back(value);
    }

    Value stored;
    int loads = 0;
    std::vector<Value> saves;
};

using MemoryNameStore = RecordingStore<NameStore, NameMap>;

}  // namespace brindlecove::testing
