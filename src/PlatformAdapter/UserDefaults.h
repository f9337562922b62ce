#pragma once

// The user's settings, one JSON object per domain, kept in
// <folder>/<domain>.json, where the folder is
// $XDG_CONFIG_HOME/brindlecove/defaults (~/.config/brindlecove/defaults when
// that variable is unset or not an absolute path).
//
// Values are JSON: strings, flags, numbers, and data (bytes), which is kept as
// {"data":"<base64>"}. Every read takes the file as it is now; every change
// rewrites it atomically (a temporary file beside it whose name does not end
// in ".json", then rename), synced afterwards on the sync thread; setting a key
// to the value it holds writes nothing. Files are created 0600, folders 0700. A missing,
// unreadable, oversized or malformed file reads as empty; a malformed file is
// set aside as "<domain>.json.bad" before the first change overwrites it, so
// nothing the user had is lost silently. Thread-safe: changes to any domain
// are serialised within the process.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Kernel/Json.h"

namespace brindlecove {

class UserDefaults {
public:
    // The program's own domain, its bundle identifier.
    static constexpr std::string_view kStandardDomain = "app.brindlecoveapp";

    // The folder of the domain files, from the environment.
    static std::filesystem::path standardFolder();

    // A domain in the standard folder.
    explicit UserDefaults(std::string domain = std::string(kStandardDomain));
    // A domain in a folder of the caller's choice (tests, migration).
    UserDefaults(std::filesystem::path folder, std::string domain);

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const std::string& domain() const noexcept { return domain_; }
    // The domain's file; empty when the domain cannot name a file.
    const std::filesystem::path& file() const noexcept { return file_; }

    // The stored value of a key, of any JSON type.
    std::optional<Json> value(const std::string& key) const;
    // Typed reads: none when the key is missing or holds another type.
    std::optional<std::string> string(const std::string& key) const;
    std::optional<bool> boolean(const std::string& key) const;
    std::optional<double> number(const std::string& key) const;
    std::optional<std::string> data(const std::string& key) const;
    // Every key and value of the domain (an empty object when there is none).
    Json dictionary() const;

    // Changes answer whether the file now holds the change.
    bool set(const std::string& key, Json value);
    bool setString(const std::string& key, std::string value);
    bool setBool(const std::string& key, bool value);
    bool setNumber(const std::string& key, double value);
    bool setData(const std::string& key, std::string_view bytes);
    // Removing a missing key succeeds without writing.
    bool remove(const std::string& key);

private:
    // Reads the file's object; `malformed` tells a present but unusable file.
    Json load(bool* malformed) const;
    bool store(const Json& object) const;
    template <class Change>
    bool change(Change&& edit);

    std::string domain_;
    std::filesystem::path folder_;
    std::filesystem::path file_;
};

}  // namespace brindlecove
