#pragma once

// Where the user's folders are: the one rule for the home folder, for the XDG base
// folders and for the program's folder below the home folder. Read from the
// environment at each call.

#include <filesystem>
#include <optional>
#include <string_view>

namespace brindlecove::folders {

// The current user's home folder: $HOME when it is set and not empty, else the
// password database's entry for the real user id, else "/".
std::filesystem::path home();

// An XDG base folder's variable counts only when it holds an absolute path; an unset,
// empty or relative value is ignored (so is a TMPDIR that is not absolute).
std::optional<std::filesystem::path> absolute(std::string_view value);
// The same for the environment variable `name`.
std::optional<std::filesystem::path> absoluteVariable(const char* name);

// $XDG_CONFIG_HOME, else home + ".config".
std::filesystem::path configHome();
// $XDG_DATA_HOME, else home + ".local/share".
std::filesystem::path dataHome();
// $XDG_RUNTIME_DIR; none when unset or not absolute.
std::optional<std::filesystem::path> runtime();

// The running program's executable (/proc/self/exe); empty when it cannot be told.
std::filesystem::path executable();
// The program's resources (the hook, its setup script, the session-log script): the folder
// "share/brindlecove" beside the executable's folder, as the build folder and an
// installation lay them out (<prefix>/bin/brindlecove, <prefix>/share/brindlecove).
std::filesystem::path resources();

// The folder the hook is installed in and writes to, below the home folder (also the
// data folder when HUD_ROOT names none). The shell lines that write there name it as
// "$HOME/" followed by this.
inline constexpr std::string_view kHudBelowHome = ".claude/hud";
// home + ".claude/hud".
std::filesystem::path hudIn(const std::filesystem::path& home);

}  // namespace brindlecove::folders
