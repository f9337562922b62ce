#pragma once

// What the fuzz targets share: the entry point libFuzzer calls, and a check that
// stops the run with a message, so a broken promise counts as a finding.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#define BC_FUZZ_TARGET(bytesName)                                                   \
    static void fuzzOne(std::string_view bytesName);                                \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
        fuzzOne(std::string_view(reinterpret_cast<const char*>(data), size));       \
        return 0;                                                                   \
    }                                                                               \
    static void fuzzOne(std::string_view bytesName)

namespace brindlecove::fuzz {

inline void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace brindlecove::fuzz
