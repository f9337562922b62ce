#pragma once

// Finding a command's file on a PATH.

#include <optional>
#include <string>
#include <string_view>

namespace brindlecove {

// The first file named `name` in the folders of `path` (":"-separated, in
// order) that is a regular file we may execute. Empty and relative entries of
// `path` are skipped (they would resolve against whatever folder we happen to
// be in). A name holding "/" is not looked up: it is answered as given when it
// names an executable file. An empty name, or a name found nowhere: none.
std::optional<std::string> findOnPath(std::string_view name, std::string_view path);

// True when `file` is a regular file (after symbolic links) we may execute.
bool isExecutableFile(const std::string& file) noexcept;

}  // namespace brindlecove
