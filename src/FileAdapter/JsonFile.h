#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "FileAdapter/FileOps.h"
#include "Kernel/Json.h"

namespace brindlecove {

// True when every number inside the value is finite.
bool allFinite(const Json& value);

// The state files' text: compact, "/" written "\/"; nothing when a number is not finite.
std::optional<std::string> stateFileText(const Json& value);

// What reading a state file gave: the value, or nothing; `damaged` when a file
// stands there that could not be read or decoded (a missing file is not damaged).
template <class T>
struct Loaded {
    std::optional<T> value;
    bool damaged = false;
};

// Parses and decodes the bytes of a state file.
template <class T>
std::optional<T> decodeStateText(const std::string& bytes) {
    auto parsed = parseJson(bytes);
    if (!parsed) return std::nullopt;
    auto decoded = JsonCodec<T>::decode(parsed.value());
    if (!decoded) return std::nullopt;
    return std::move(decoded).value();
}

// One JSON file holding one value of type T.
template <class T>
struct JSONFile {
    std::filesystem::path url;

    // Creates the parent folder and replaces the file atomically. A value that
    // cannot be encoded (a number that is not finite) writes nothing. False when
    // nothing was written.
    bool save(const T& value) const {
        auto text = stateFileText(JsonCodec<T>::encode(value));
        return text && writeText(*text);
    }

    // Creates the parent folder and replaces the file with an encoded text.
    bool writeText(const std::string& text) const {
        files::makeFolders(url.parent_path());
        return files::writeAtomically(url, text);
    }

    Loaded<T> read() const {
        auto bytes = files::readRegular(url);
        if (!bytes) return {std::nullopt, files::entryExists(url)};
        auto value = decodeStateText<T>(*bytes);
        bool damaged = !value.has_value();
        return {std::move(value), damaged};
    }
};

// A store on one state file: `load()` reads the file afresh and answers the
// fallback when it is missing or unreadable; `save()` keeps an unreadable file
// aside once before it replaces it.
template <class T>
class SingleFileStore {
public:
    SingleFileStore(std::filesystem::path url, T fallback)
        : file_{std::move(url)}, fallback_(std::move(fallback)) {}

    T load() const {
        auto loaded = file_.read();
        return loaded.value ? std::move(*loaded.value) : fallback_;
    }

    void save(const T& value) const {
        auto text = stateFileText(JsonCodec<T>::encode(value));
        if (!text) return;
        if (file_.read().damaged) files::keepUnreadable(file_.url);
        file_.writeText(*text);
    }

    const JSONFile<T>& file() const noexcept { return file_; }

private:
    JSONFile<T> file_;
    T fallback_;
};

}  // namespace brindlecove
