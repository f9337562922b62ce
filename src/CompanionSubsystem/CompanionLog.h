#pragma once

// The companion's log: one timestamped line per event, appended to
// ~/.claude/hud/companion/log.txt (always under the home folder, wherever
// the data folder is). Writes come from the companion's worker and from the
// main thread; they are serialised across the process so lines never mix.
// Nothing is reported: a line that cannot be written is dropped.

#include <filesystem>
#include <string>
#include <string_view>

namespace brindlecove::CompanionLog {

// home + ".claude/hud/companion/log.txt".
std::filesystem::path fileIn(const std::filesystem::path& home);
// The current user's log file.
std::filesystem::path file();

// "2025-03-01T09:05:07Z": UTC, whole seconds.
std::string stamp(double secondsSince1970);

// The text one line adds to the file: stamp, a blank, the line with every
// line break turned into a blank (so no text can split it), a line feed.
std::string entry(double secondsSince1970, std::string_view line);

// Appends the line, stamped with `secondsSince1970`, to `log`, creating its
// folder (0700) and the file (0600) when missing; never through a symbolic link.
void writeTo(const std::filesystem::path& log, std::string_view line, double secondsSince1970);

// Appends the line to the user's log, stamped with the current time.
void write(std::string_view line);

}  // namespace brindlecove::CompanionLog
