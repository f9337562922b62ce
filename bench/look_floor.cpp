// links: bc_FileAdapter nlohmann_json::nlohmann_json
// The floor of a Look's work over a data folder (see LookFloor.h), for bench/main_lateness.py:
// times it `repeats` times after one warm-up pass and prints the median in milliseconds.
// Usage: bench_look_floor <data folder> [repeats]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "LookFloor.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <data folder> [repeats]\n", argv[0]);
        return 2;
    }
    const int repeats = argc == 3 ? std::max(1, std::atoi(argv[2])) : 9;
    const std::filesystem::path root = argv[1];
    std::size_t seen = lookfloor::floor(root);
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        seen += lookfloor::floor(root);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    if (seen == 0) {
        std::fprintf(stderr, "%s: nothing to read in %s\n", argv[0], argv[1]);
        return 1;
    }
    std::printf("%.3f\n", ms[ms.size() / 2]);
    return 0;
}
