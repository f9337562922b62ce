/*
 * Composes the shell lines that resume, start or branch a session, and writes prompt files.
 * `resume` and `start` check the ids first, get the agent's command and hand it to `line`, which
 * adds the folder and has the last say. `promptFile` does its work separately: it opens the folder
 * once, checks it through the descriptor and creates the file relative to that descriptor. The
 * path it returns can then be given to `start`.
 */
#include "TerminalAdapter/ShellLines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "Kernel/Agent.h"
#include "Kernel/Descriptor.h"
#include "Kernel/Folders.h"
#include "Kernel/PlainName.h"

namespace brindlecove::ShellLines {

namespace {

bool hasControl(std::string_view text) noexcept {
    // Read as unsigned, because where char is signed the bytes from 0x80 up, as in UTF-8 text,
    // would be negative and count as below 0x20.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

bool isHexDigit(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

std::optional<std::filesystem::path> absoluteVariable(const std::map<std::string, std::string>& environment,
                                                      const std::string& name) {
    auto it = environment.find(name);
    return it == environment.end() ? std::nullopt : folders::absolute(it->second);
}

// Opens the folder, making it first when missing; holds nothing when it is not a folder
// of ours that only we can enter.
Descriptor openOwnFolder(const std::filesystem::path& folder) noexcept {
    // An existing entry of whatever kind passes here; the open and the checks after it decide
    // whether it is used. Missing parent folders are not made.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return Descriptor();
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.open()) return fd;
    struct stat info {};
    // Examines the opened descriptor and not the path, so the folder checked is the one used later
    // even if the path is replaced meanwhile. A folder of ours with wider access, such as 0755, is
    // narrowed to 0700 and refused only if that fails.
    if (::fstat(fd.get(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        ((info.st_mode & 077) != 0 && ::fchmod(fd.get(), 0700) != 0))
        return Descriptor();
    return fd;
}

}  // namespace

std::optional<std::string> line(std::string_view cwd, std::string_view command) {
    std::string out = "cd " + agent::quoted(cwd) + " && ";
    out += command;
    // Tested on the finished line, so a control character from either the folder or the command is
    // caught.
    if (hasControl(out)) return std::nullopt;
    return out;
}

std::optional<std::string> resume(const Resumable& session) {
    if (!isPlainName(session.id)) return std::nullopt;
    auto command = agent::resumeCommand(session.agent, session.id);
    if (!command) return std::nullopt;
    return line(session.cwd, *command);
}

std::optional<std::string> start(const Resumable& session, const std::optional<std::string>& promptFile) {
    if (!isSessionUUID(session.id)) return std::nullopt;
    std::optional<std::string> command;
    if (session.forkOf) {
        // The session branched from has a stored id, so a plain name is enough here, while the new
        // id has to be a UUID.
        if (!isPlainName(*session.forkOf)) return std::nullopt;
        command = agent::forkCommand(session.agent, session.id, *session.forkOf);
    } else {
        command = agent::startCommand(session.agent, session.id, promptFile);
    }
    if (!command) return std::nullopt;
    return line(session.cwd, *command);
}

bool isSessionUUID(std::string_view id) noexcept {
    if (id.size() != 36) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        // Groups of 8, 4, 4, 4 and 12 digits put the dashes at 8, 13, 18 and 23, for 32 digits and
        // 4 dashes in all.
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? id[i] != '-' : !isHexDigit(id[i])) return false;
    }
    return true;
}

std::filesystem::path promptsFolder(const std::map<std::string, std::string>& environment, unsigned uid) {
    if (auto runtime = absoluteVariable(environment, "XDG_RUNTIME_DIR")) return *runtime / "brindlecove-prompts";
    const std::filesystem::path temporary = absoluteVariable(environment, "TMPDIR").value_or("/tmp");
    // The uid keeps the folders of different users apart where they share the temporary folder.
    return temporary / ("brindlecove-prompts-" + std::to_string(uid));
}

std::filesystem::path promptsFolder() {
    std::map<std::string, std::string> environment;
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
        if (const char* value = std::getenv(name)) environment[name] = value;
    return promptsFolder(environment, static_cast<unsigned>(::geteuid()));
}

std::optional<std::string> promptFile(const Resumable& session, const std::filesystem::path& folder) {
    // The UUID test also keeps "/" and ".." out of the file name made from the id below.
    if (!session.prompt || !isSessionUUID(session.id)) return std::nullopt;
    const Descriptor dir = openOwnFolder(folder);
    if (!dir.open()) return std::nullopt;
    const std::string name = session.id + ".txt";
    // O_EXCL makes a second call for the same session fail while its first file still exists.
    Descriptor file(::openat(dir.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.open()) return std::nullopt;
    // The close counts as part of the write, since some file systems report a failed write only
    // then.
    const bool written = writeAll(file.get(), *session.prompt) && file.close();
    // Removing the partial file means no cut-off prompt is left to be read, and a later call can
    // create the name again.
    if (!written) {
        ::unlinkat(dir.get(), name.c_str(), 0);
        return std::nullopt;
    }
    return (folder / name).string();
}

std::optional<std::string> promptFile(const Resumable& session) {
    return promptFile(session, promptsFolder());
}

}  // namespace brindlecove::ShellLines
