// links: nlohmann_json::nlohmann_json
// The floor of `brindlecove --dump`'s file work, for bench/dump_vs_jq.sh: a plain loop on
// one thread that lists the live and history folders of a data folder and reads and parses
// every file in them with nlohmann/json. Prints how many files parsed.
// Usage: bench_dump_floor <data folder>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace {

bool readAll(const std::string& path, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.clear();
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return n == 0;
}

std::size_t parseFolder(const std::string& folder) {
    std::size_t parsed = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    std::string bytes;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (!readAll(folder + "/" + name, bytes)) continue;
        if (nlohmann::json::parse(bytes, nullptr, false).is_object()) ++parsed;
    }
    ::closedir(dir);
    return parsed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    std::string root = argv[1];
    std::size_t parsed = parseFolder(root + "/sessions") + parseFolder(root + "/history");
    std::printf("%zu\n", parsed);
    return 0;
}
