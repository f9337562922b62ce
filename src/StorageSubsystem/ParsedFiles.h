#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "FileAdapter/FileOps.h"

namespace brindlecove {

// One way of parsing a file: its name in the cache key, the parse function
// (the file's bytes in, a value or nothing out), and the largest file it reads:
// a larger one parses as nothing without being read.
template <class T>
struct ParseKind {
    std::string_view name;
    std::optional<T> (*parse)(const std::string& bytes);
    std::size_t cap = files::kReadCap;
};

// A cache of parsed files (the composition root owns the program's one and hands
// it to the storage that reads through it), keyed by parse kind and path and
// validated by the file's stamp (inode, size, modification time with
// nanoseconds). A failed parse is cached as nothing until the file changes;
// an entry goes when a lookup finds its file gone. The lock guards only the
// map, never file access or parsing.
class ParsedFiles {
public:
    using Stamp = files::FileStamp;

    template <class T>
    std::optional<T> value(const std::filesystem::path& path, const ParseKind<T>& kind) {
        std::shared_ptr<const void> found = lookup(path, kind.name, kind.cap, [&](const std::string& bytes) {
            auto parsed = kind.parse(bytes);
            return parsed ? std::shared_ptr<const void>(std::make_shared<const T>(std::move(*parsed)))
                          : std::shared_ptr<const void>();
        });
        if (!found) return std::nullopt;
        return *static_cast<const T*>(found.get());
    }

    // What a parse of the bytes just written at `path` gave, for the file with that stamp: the
    // next lookup of the file while it keeps the stamp takes it without reading.
    template <class T>
    void written(const std::filesystem::path& path, const ParseKind<T>& kind, const Stamp& stamp,
                 std::optional<T> value) {
        std::shared_ptr<const void> held;
        if (value) held = std::make_shared<const T>(std::move(*value));
        std::lock_guard<std::mutex> guard(lock_);
        cache_.insert_or_assign(keyOf(path, kind.name), Entry{stamp, std::move(held)});
    }
    // Takes out the entry `written` left for the file with that stamp: none when there is none
    // (the value within is none for bytes that did not parse). Reads no file.
    template <class T>
    std::optional<std::shared_ptr<const T>> take(const std::filesystem::path& path, const ParseKind<T>& kind,
                                                 const Stamp& stamp) {
        std::lock_guard<std::mutex> guard(lock_);
        if (cache_.empty()) return std::nullopt;
        auto it = cache_.find(keyOf(path, kind.name));
        if (it == cache_.end()) return std::nullopt;
        std::optional<std::shared_ptr<const T>> out;
        if (it->second.stamp == stamp) out = std::static_pointer_cast<const T>(it->second.value);
        cache_.erase(it);
        return out;
    }

    // How many entries are held (for tests and diagnostics).
    std::size_t size() const;

private:
    struct Entry {
        Stamp stamp;
        std::shared_ptr<const void> value;  // null: the file did not parse
    };

    static std::string keyOf(const std::filesystem::path& path, std::string_view kind) {
        std::string key;
        key.reserve(kind.size() + 1 + path.native().size());
        key.append(kind).append(" ").append(path.native());
        return key;
    }

    template <class F>
    std::shared_ptr<const void> lookup(const std::filesystem::path& path, std::string_view kind, std::size_t cap,
                                       F&& parse) {
        std::string key = keyOf(path, kind);
        auto stamp = files::stampOf(path);
        if (!stamp) {
            std::lock_guard<std::mutex> guard(lock_);
            cache_.erase(key);
            return nullptr;
        }
        {
            std::lock_guard<std::mutex> guard(lock_);
            auto it = cache_.find(key);
            if (it != cache_.end() && it->second.stamp == *stamp) return it->second.value;
        }
        // A file that cannot be read now (too many open files, a moment without access) is
        // not a file that fails to parse: nothing is remembered, the next lookup reads again.
        auto bytes = files::readRegular(path, cap);
        if (!bytes) return nullptr;
        std::shared_ptr<const void> value = parse(*bytes);
        std::lock_guard<std::mutex> guard(lock_);
        cache_.insert_or_assign(std::move(key), Entry{*stamp, value});
        return value;
    }

    mutable std::mutex lock_;
    std::unordered_map<std::string, Entry> cache_;
};

}  // namespace brindlecove
