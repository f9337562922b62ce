/*
 * Reads and changes the JSON settings file of one domain. Nothing is cached: a read loads the file
 * afresh, and a change loads, edits and stores it under one process-wide lock, so two objects on
 * the same file do not undo each other's keys. The typed setters end in `set`, which like `remove`
 * hands an edit to `change`. Reads take no lock, since the file is replaced as a whole.
 */
#include "PlatformAdapter/UserDefaults.h"

#include <sys/stat.h>

#include <cmath>
#include <mutex>

#include "FileAdapter/FileOps.h"
#include "Kernel/Base64.h"
#include "Kernel/Escaped.h"
#include "Kernel/Folders.h"
#include "Kernel/PlainName.h"

namespace brindlecove {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxFileSize = 4 * 1024 * 1024;
constexpr const char* kDataKey = "data";

// Read-modify-write of any domain file happens under this one lock.
std::mutex& changeLock() {
    // Built on first use, so it is ready even for an object made during static initialisation.
    static std::mutex lock;
    return lock;
}

}  // namespace

fs::path UserDefaults::standardFolder() { return folders::configHome() / "brindlecove" / "defaults"; }

UserDefaults::UserDefaults(std::string domain) : UserDefaults(standardFolder(), std::move(domain)) {}

UserDefaults::UserDefaults(fs::path folder, std::string domain)
    : domain_(std::move(domain)), folder_(std::move(folder)) {
    // The domain names a file: it must be one plain name.
    if (isPlainName(domain_)) file_ = folder_ / (domain_ + ".json");
}

Json UserDefaults::load(bool* malformed) const {
    *malformed = false;
    // A domain that cannot name a file reads as empty without counting as malformed; its changes
    // fail in `change`.
    if (file_.empty()) return Json::object();
    auto bytes = files::readRegular(file_, kMaxFileSize);
    // A failed read is malformed only when something is there: on a first run the file is simply
    // missing, and there is nothing to keep.
    if (!bytes) {
        *malformed = files::entryExists(file_);
        return Json::object();
    }
    auto parsed = parseJson(*bytes);
    if (!parsed || !parsed->is_object()) {
        *malformed = true;
        return Json::object();
    }
    return std::move(parsed).value();
}

bool UserDefaults::store(const Json& object) const {
    // The folders are made on each write, so a missing settings folder, as on a first run, does
    // not fail the change.
    if (file_.empty() || !files::makeFolders(folder_)) return false;
    // Settings change on the main thread: the sync waits on the sync thread, not here.
    return files::writeAtomically(file_, dumpJson(object), files::Durability::later);
}

// `edit` gets the loaded object and answers whether it altered it. An exception on the way ends as
// false and does not reach the caller.
template <class Change>
bool UserDefaults::change(Change&& edit) {
    if (file_.empty()) return false;
    try {
        std::lock_guard lock(changeLock());
        bool malformed = false;
        Json object = load(&malformed);
        // This comes before the file is set aside: removing a key from a malformed file finds
        // nothing to erase, so that file stays where it is.
        if (!edit(object)) return true;  // nothing to write
        if (malformed) {
            // Keep what could not be read; a regular file only, never what a link points to.
            struct stat st {};
            if (::lstat(file_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                fs::path aside = file_;
                aside += ".bad";
                // If the file cannot be moved, the change is given up, because storing would
                // overwrite the one copy. The rename replaces an earlier ".bad" file.
                if (::rename(file_.c_str(), aside.c_str()) != 0) return false;
            }
        }
        return store(object);
    } catch (...) {
        BC_ESCAPED();
        return false;
    }
}

std::optional<Json> UserDefaults::value(const std::string& key) const {
    bool malformed = false;
    Json object = load(&malformed);
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    return *it;
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    auto v = value(key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<bool> UserDefaults::boolean(const std::string& key) const {
    auto v = value(key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<double> UserDefaults::number(const std::string& key) const {
    auto v = value(key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

std::optional<std::string> UserDefaults::data(const std::string& key) const {
    // Exactly one member marks data: {"data":"AAE="} reads as the bytes 0 and 1, but the same
    // object with a second key gives none.
    auto v = value(key);
    if (!v || !v->is_object() || v->size() != 1) return std::nullopt;
    auto it = v->find(kDataKey);
    if (it == v->end() || !it->is_string()) return std::nullopt;
    return base64::decode(it->get<std::string>());
}

Json UserDefaults::dictionary() const {
    bool malformed = false;
    return load(&malformed);
}

bool UserDefaults::set(const std::string& key, Json value) {
    // The edit may move `value` out through its reference, since `change` calls it at most once
    // and before returning.
    return change([&](Json& object) {
        auto it = object.find(key);
        // The same value again writes nothing (true is not 1: values of other kinds differ).
        if (it != object.end() && *it == value) return false;
        object[key] = std::move(value);
        return true;
    });
}

bool UserDefaults::setString(const std::string& key, std::string value) { return set(key, Json(std::move(value))); }

bool UserDefaults::setBool(const std::string& key, bool value) { return set(key, Json(value)); }

bool UserDefaults::setNumber(const std::string& key, double value) {
    if (!std::isfinite(value)) return false;  // JSON has no text for it
    return set(key, realJson(value));
}

bool UserDefaults::setData(const std::string& key, std::string_view bytes) {
    // The wrapping object keeps bytes apart from plain text: `string` gives none for them, and
    // `data` gives none for a text.
    return set(key, Json::object({{kDataKey, base64::encode(bytes)}}));
}

bool UserDefaults::remove(const std::string& key) {
    // A missing key erases 0 members, so the edit answers false and `change` returns true without
    // writing.
    return change([&](Json& object) { return object.erase(key) > 0; });
}

}  // namespace brindlecove
