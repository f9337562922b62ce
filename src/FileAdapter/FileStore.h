#pragma once

// A store object on one state file, for any port with `load()` and `save()` of
// one value: `load()` reads its file afresh and answers the value's default when
// the file is missing or unreadable; `save()` replaces the file atomically. The
// stores above name their ports and value types (StorageSubsystem/StateStores.h).

#include <filesystem>

#include "FileAdapter/JsonFile.h"
#include "Kernel/Escaped.h"

namespace brindlecove {

// A feature's store port implemented on one file holding its value type.
template <class Port, class T>
class FileStore final : public Port {
public:
    explicit FileStore(std::filesystem::path url, T fallback = T{})
        : store_(std::move(url), std::move(fallback)) {}

    T load() noexcept override {
        try {
            return store_.load();
        } catch (...) {
            BC_ESCAPED();
            return T{};
        }
    }
    void save(const T& value) noexcept override {
        try {
            store_.save(value);
        } catch (...) {
            BC_ESCAPED();
        }
    }

    const JSONFile<T>& file() const noexcept { return store_.file(); }

private:
    SingleFileStore<T> store_;
};

}  // namespace brindlecove
