#pragma once

// A fresh folder under the system's temporary folder (TMPDIR), removed with
// everything in it when the test ends, together with the data folder backups a
// test made of it beside it ("<folder>.bak-…" and their unfinished ".<folder>.bak-…").

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace brindlecove::testing {

// Removes `folder` and the backups of it beside it; folders a test made unreadable included.
inline void removeScratch(const std::filesystem::path& folder) {
    if (folder.empty()) return;
    namespace fs = std::filesystem;
    auto removeTree = [](const fs::path& top) {
        std::error_code ec;
        fs::permissions(top, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::end(it); it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(top, ec);
        if (ec) std::fprintf(stderr, "could not remove %s: %s\n", top.c_str(), ec.message().c_str());
    };
    const std::string name = folder.filename().string();
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder.parent_path(), ec); !ec && it != fs::end(it); it.increment(ec)) {
        const std::string sibling = it->path().filename().string();
        if (sibling.rfind(name + ".bak-", 0) == 0 || sibling.rfind("." + name + ".bak-", 0) == 0)
            removeTree(it->path());
    }
    removeTree(folder);
}

class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "bc-test-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) path_ = made;
    }
    ~ScratchFolder() { removeScratch(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Writes a file below the folder and answers its path.
    std::filesystem::path write(const std::string& name, const std::string& bytes) const {
        auto file = path_ / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

private:
    std::filesystem::path path_;
};

}  // namespace brindlecove::testing
