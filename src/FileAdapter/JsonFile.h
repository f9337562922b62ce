#pragma once

#include <cerrno>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FileAdapter/FileOps.h"
#include "Kernel/Json.h"

namespace brindlecove {

// True when every number inside the value is finite.
bool allFinite(const Json& value);

// The state files' text: compact, "/" written "\/"; nothing when a number is not finite.
std::optional<std::string> stateFileText(const Json& value);
// Why a state that holds such a number is not saved.
inline constexpr const char* kNotFinite = "a number in it is not finite";

// The program's record of state files it could not write (and of history copies
// and folder listings that failed). A store's save reports no error to its caller,
// so a file that can never be saved (a folder in its place, a full disk) would
// otherwise go unnoticed while the changes are lost: each file's failure is told
// once, as one line on standard error, one trace line ({"unsaved":…},
// {"unarchived":…} or {"unlisted":…}, each with "file" and "reason"), and to the
// app shell's listener; a later success makes a new failure of it worth telling.
class StateWrites {
public:
    // What failed: a state file's save, a session's history copy (one failure per history
    // folder is told, not one per session), or the listing of a data folder's folder.
    enum class Kind { save, archive, listing };
    struct Failure {
        std::filesystem::path file;
        std::string reason;
        Kind kind = Kind::save;
        bool operator==(const Failure&) const = default;
    };
    using Listener = std::function<void(const Failure&)>;
    using Trace = std::function<void(std::string_view line)>;

    static StateWrites& shared();

    // The outcome of one write of `file`; `error` is the errno of a failed one.
    void wrote(const std::filesystem::path& file, bool ok, int error, Kind kind = Kind::save);
    // A write that was not tried, for `reason`.
    void refused(const std::filesystem::path& file, const std::string& reason);
    // The outcome of one listing of `folder`; `error` is the errno of a failed one.
    void listed(const std::filesystem::path& folder, bool ok, int error);

    // A file from outside (a session file) that stands there but cannot be decoded, for
    // `reason`: told once, on standard error and in the trace, until it reads again.
    void unreadable(const std::filesystem::path& file, const std::string& reason);
    // That file read well (or went): a later failure of it is told again.
    void readable(const std::filesystem::path& file);
    // The same for each of the files `names` of `folder`.
    void readable(const std::filesystem::path& folder, const std::vector<std::string_view>& names);

    // True once any write has failed since the process started.
    bool anyFailed() const;
    // The number of failed writes so far (told or not): a caller that keeps the count
    // from its start asks about its own time only.
    unsigned long long failures() const;
    // Where the trace lines go (the data folder's trace); none: standard error only.
    void setTrace(Trace trace);
    // Told of each failure worth telling, on the thread that wrote; none stops it.
    void setListener(Listener listener);

    // Forgets everything (for tests).
    void reset();

private:
    void failed(const std::filesystem::path& file, const std::string& reason, Kind kind);
    static std::filesystem::path toldAs(const std::filesystem::path& file, Kind kind);

    mutable std::mutex lock_;
    std::set<std::filesystem::path> told_;
    std::set<std::filesystem::path> toldUnreadable_;
    bool anyFailed_ = false;
    unsigned long long failures_ = 0;
    Trace trace_;
    Listener listener_;
};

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
    // The small state files are synced on the sync thread; the ledger, which holds
    // what the user filed, is synced before its write returns.
    files::Durability durability = files::Durability::later;

    // Creates the parent folder and replaces the file atomically. A value that
    // cannot be encoded (a number that is not finite) writes nothing and is a failed
    // save. False when nothing was written.
    bool save(const T& value) const {
        auto text = stateFileText(JsonCodec<T>::encode(value));
        if (!text) {
            StateWrites::shared().refused(url, kNotFinite);
            return false;
        }
        return writeText(*text);
    }

    // Creates the parent folder and replaces the file with an encoded text.
    bool writeText(const std::string& text) const {
        files::makeFolders(url.parent_path());
        bool ok = files::writeAtomically(url, text, durability);
        StateWrites::shared().wrote(url, ok, ok ? 0 : errno);
        return ok;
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
// aside (`files::keepUnreadable`) as it replaces it.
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
        if (!text) {
            StateWrites::shared().refused(file_.url, kNotFinite);
            return;
        }
        if (file_.read().damaged) files::keepUnreadable(file_.url);
        file_.writeText(*text);
    }

    const JSONFile<T>& file() const noexcept { return file_; }

private:
    JSONFile<T> file_;
    T fallback_;
};

}  // namespace brindlecove
