#include "TerminalAdapter/ShellLines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "Kernel/Agent.h"
#include "Kernel/PlainName.h"

namespace brindlecove::ShellLines {

namespace {

bool hasControl(std::string_view text) noexcept {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

bool isHexDigit(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

std::optional<std::string> absoluteVariable(const std::map<std::string, std::string>& environment,
                                            const std::string& name) {
    auto it = environment.find(name);
    if (it == environment.end() || it->second.empty() || it->second.front() != '/') return std::nullopt;
    return it->second;
}

// Opens the folder, making it first when missing; -1 when it is not a folder
// of ours that only we can enter.
int openOwnFolder(const std::filesystem::path& folder) noexcept {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::optional<std::string> line(std::string_view cwd, std::string_view command) {
    std::string out = "cd " + agent::quoted(cwd) + " && ";
    out += command;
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
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? id[i] != '-' : !isHexDigit(id[i])) return false;
    }
    return true;
}

std::filesystem::path promptsFolder(const std::map<std::string, std::string>& environment, unsigned uid) {
    if (auto runtime = absoluteVariable(environment, "XDG_RUNTIME_DIR"))
        return std::filesystem::path(*runtime) / "brindlecove-prompts";
    std::string temporary = absoluteVariable(environment, "TMPDIR").value_or("/tmp");
    return std::filesystem::path(temporary) / ("brindlecove-prompts-" + std::to_string(uid));
}

std::filesystem::path promptsFolder() {
    std::map<std::string, std::string> environment;
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
        if (const char* value = std::getenv(name)) environment[name] = value;
    return promptsFolder(environment, static_cast<unsigned>(::geteuid()));
}

std::optional<std::string> promptFile(const Resumable& session, const std::filesystem::path& folder) {
    if (!session.prompt || !isSessionUUID(session.id)) return std::nullopt;
    int dir = openOwnFolder(folder);
    if (dir < 0) return std::nullopt;
    const std::string name = session.id + ".txt";
    int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool written = false;
    if (fd >= 0) {
        written = writeAll(fd, *session.prompt);
        if (::close(fd) != 0) written = false;
        if (!written) ::unlinkat(dir, name.c_str(), 0);
    }
    ::close(dir);
    if (!written) return std::nullopt;
    return (folder / name).string();
}

std::optional<std::string> promptFile(const Resumable& session) {
    return promptFile(session, promptsFolder());
}

}  // namespace brindlecove::ShellLines
