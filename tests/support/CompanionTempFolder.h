/*
 * Creates a uniquely named folder under the system's temporary directory, offers helpers to write
 * and read files in it, and removes it on destruction.
 */
#pragma once

// A temporary folder for one test, removed with everything in it afterwards.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "support/ScratchFolder.h"

namespace brindlecove::testing {

class CompanionTempFolder {
public:
    CompanionTempFolder() {
        // mkdtemp overwrites the six trailing X characters in place, so the pattern must be a
        // writable string. If it fails, path_ stays empty.
        std::string pattern = (std::filesystem::temp_directory_path() / "bc-companion-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) path_ = made;
    }
    ~CompanionTempFolder() { removeScratch(path_); }
    // A copy would remove the same folder a second time, while the other object still uses it.
    CompanionTempFolder(const CompanionTempFolder&) = delete;
    CompanionTempFolder& operator=(const CompanionTempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(std::string_view name) const { return (path_ / name).string(); }

    // Writes the bytes as the whole file and gives its path.
    std::string write(std::string_view name, std::string_view bytes) const {
        std::string at = file(name);
        std::ofstream out(at, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return at;
    }

private:
    std::filesystem::path path_;
};

// Bytes are read unchanged, whitespace included. A file that cannot be opened gives an empty
// string, just as an empty file does.
inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace brindlecove::testing
