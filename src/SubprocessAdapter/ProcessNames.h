#pragma once

// The names the kernel keeps for processes (/proc/<pid>/comm: the program's file name, cut to
// 15 bytes), for telling which applications run.

#include <sys/types.h>

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

namespace brindlecove {

// The name the kernel keeps for a process running `program` (its file name): the first 15 bytes.
inline std::string kernelName(const std::string& program) { return program.substr(0, 15); }

// The name of one process; none for an id below 1, a process that is gone, or an empty name.
std::optional<std::string> processName(pid_t pid, const std::string& procRoot = "/proc");

// The names of the processes in the table, kept from one listing to the next. Each `list`
// lists the table once and reads the names only of the processes new to it; a process gone
// from the listing is forgotten.
//
// A process keeps its id across an exec, so a kept name goes stale when a process runs
// another program: a process that exec'd into a host's name after the listing that first saw
// it would be missed. So a name is read again at the listing after the one that first read it
// (the usual start of a program, a fork then an exec, has exec'd by then), and every name is
// read afresh once the last such reading is `refreshEvery` seconds old: a later exec (a
// shell's `exec ghostty`) is found within that time.
//
// Safe to use from several threads; the listings are taken one at a time.
class ProcessNames {
public:
    explicit ProcessNames(std::string procRoot = "/proc", double refreshEvery = 60);

    // The names now; `now` is seconds on any clock that never goes back.
    std::set<std::string> list(double now);
    // Every name read afresh, in one pass, nothing kept.
    static std::set<std::string> readAll(const std::string& procRoot = "/proc");

private:
    struct Known {
        std::optional<std::string> name;
        bool readAgain = true;  // first read at the last listing
    };

    const std::string root_;
    const double refreshEvery_;
    std::mutex lock_;
    std::optional<double> fullReading_;
    std::unordered_map<pid_t, Known> known_;
};

}  // namespace brindlecove
