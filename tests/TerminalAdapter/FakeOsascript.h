#pragma once

// An osascript stand-in: a shell script in a fresh temporary folder that
// records the script it got on standard input (and its argument count), then
// prints a canned reply and exits with a canned status.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace brindlecove::testing {

class FakeOsascript {
public:
    FakeOsascript() {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "bc-osascript-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) folder_ = made;
        write("osascript",
              "#!/bin/sh\n"
              "here=$(dirname \"$0\")\n"
              "cat > \"$here/got\"\n"
              "echo $# > \"$here/arguments\"\n"
              "if [ -f \"$here/sleep\" ]; then exec sleep \"$(cat \"$here/sleep\")\"; fi\n"
              "if [ -f \"$here/reply\" ]; then cat \"$here/reply\"; fi\n"
              "exit \"$(cat \"$here/status\" 2>/dev/null || echo 0)\"\n");
        ::chmod(program().c_str(), 0700);
    }
    ~FakeOsascript() {
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    FakeOsascript(const FakeOsascript&) = delete;
    FakeOsascript& operator=(const FakeOsascript&) = delete;

    std::string program() const { return (folder_ / "osascript").string(); }

    // What the program prints next (osascript ends its result with a line feed).
    void reply(const std::string& bytes) const { write("reply", bytes); }
    void status(int code) const { write("status", std::to_string(code) + "\n"); }
    void hang(int seconds) const { write("sleep", std::to_string(seconds)); }

    // The last script the program got.
    std::string got() const { return read("got"); }
    std::string arguments() const { return read("arguments"); }

private:
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(folder_ / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path folder_;
};

}  // namespace brindlecove::testing
