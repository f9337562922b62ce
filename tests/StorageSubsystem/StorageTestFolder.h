/*
 * Creates a uniquely named folder under the system's temporary directory and gives its path to the
 * scratch cleanup on destruction. The other members build on that root: tests plant files below
 * it, let the code under test work there, then read back contents, entry names or permission bits.
 * The inspecting helpers answer with an empty or zero value on failure, so a test sees a mismatch,
 * not an exception.
 */
#pragma once

// A scratch data folder for the storage tests, removed when the test ends,
// with small helpers to plant and inspect files.

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "support/ScratchFolder.h"

namespace brindlecove::testing {

class StorageTestFolder {
public:
    StorageTestFolder() {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "bc-storage-XXXXXX").string();
        // mkdtemp replaces the six X characters in the buffer itself, which is why pattern is a
        // modifiable string.
        if (char* made = ::mkdtemp(pattern.data())) path_ = made;
    }
    ~StorageTestFolder() { removeScratch(path_); }
    // A copy would be a second owner removing the same folder.
    StorageTestFolder(const StorageTestFolder&) = delete;
    StorageTestFolder& operator=(const StorageTestFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Writes a file (and its folders) below the scratch folder.
    std::filesystem::path write(const std::string& name, const std::string& bytes) const {
        auto file = path_ / name;
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before its path is returned.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    // A file that cannot be opened gives nullopt, which keeps it distinct from an empty file.
    static std::optional<std::string> read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The entry names of a folder, sorted.
    static std::vector<std::string> names(const std::filesystem::path& folder) {
        std::vector<std::string> out;
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::end(it);
             it.increment(ec))
            out.push_back(it->path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    static unsigned mode(const std::filesystem::path& p) {
        // lstat describes a link itself, not its target. The mask drops the file type and keeps
        // the permission bits, so a plain private file gives 0600.
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) return 0;
        return st.st_mode & 07777;
    }

private:
    std::filesystem::path path_;
};

}  // namespace brindlecove::testing
