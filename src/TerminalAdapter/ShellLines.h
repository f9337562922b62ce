#pragma once

// The shell lines typed into a new terminal tab, and the private files that
// carry a new session's first prompt to the agent's start command.
//
// A line is typed as keystrokes, so nothing in it may be a control character
// (a typed ^U or ^C would cut the line and run the rest): such a line is not
// made. Stored ids are typed only when they are plain names (never starting
// with "-", which would turn them into options); the id of a new session must
// be one of our own lower-case UUIDs.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Kernel/Resumable.h"

namespace brindlecove::ShellLines {

// "cd " + the folder quoted + " && " + the command; none when the result would
// hold a control character.
std::optional<std::string> line(std::string_view cwd, std::string_view command);

// The line that resumes a stored session; none when its agent has no resume
// command or its id is no plain name.
std::optional<std::string> resume(const Resumable& session);

// The line that starts the session (or branches it from `forkOf`), reading its
// first prompt from `promptFile` when given; none when the agent cannot be
// started or branched in a terminal, or an id is refused.
std::optional<std::string> start(const Resumable& session, const std::optional<std::string>& promptFile);

// Eight, four, four, four and twelve lower-case hexadecimal digits joined by "-".
bool isSessionUUID(std::string_view id) noexcept;

// Where prompt files go: "brindlecove-prompts" in $XDG_RUNTIME_DIR (the
// user's own), else "brindlecove-prompts-<uid>" in $TMPDIR or /tmp (shared
// with other users). Only absolute variables count.
std::filesystem::path promptsFolder(const std::map<std::string, std::string>& environment, unsigned uid);
std::filesystem::path promptsFolder();

// Writes the session's prompt into "<id>.txt" in `folder` and answers the
// file's path; none when the session has no prompt, its id is no session UUID,
// or the file cannot be written. The folder is made 0700 when missing and
// refused when it is a symbolic link, not a folder or not ours; the file is
// created new (never over an existing one) with mode 0600.
std::optional<std::string> promptFile(const Resumable& session, const std::filesystem::path& folder);
std::optional<std::string> promptFile(const Resumable& session);

}  // namespace brindlecove::ShellLines
