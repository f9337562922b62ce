#include "Kernel/Escaped.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace brindlecove {

void noteEscaped(const char* where) noexcept {
    try {
        std::string what = "unknown exception";
        try {
            throw;
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
            // Not a standard exception: nothing more to say of it than that.
        }
        std::string line = std::string("brindlecove: an exception escaped ") + where + ": " + what + "\n";
        std::fputs(line.c_str(), stderr);
    } catch (...) {
        // No memory for the line: the fixed text still goes out.
        std::fputs("brindlecove: an exception escaped\n", stderr);
    }
}

void noteEscapedOnce(std::atomic<bool>& told, const char* where) noexcept {
    if (told.exchange(true)) return;
    noteEscaped(where);
}

const char* escapedSite(const char* file) noexcept {
    // Paths are written from the source folder; the folders above it say nothing.
    const char* last = nullptr;
    for (const char* at = std::strstr(file, "src/"); at; at = std::strstr(at + 1, "src/")) last = at;
    return last ? last : file;
}

}  // namespace brindlecove
