#pragma once

// Which applications are installed and which run, by bundle identifier. On
// this platform there is no workspace that knows applications by bundle
// identifier, so a small table names the program that stands for each one: it
// is installed when that program is found on the PATH, and it runs when a
// process with that program's name exists. Both tests are injectable.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "SubprocessAdapter/ProcessNames.h"

namespace brindlecove {

class ApplicationCatalogue {
public:
    virtual ~ApplicationCatalogue() = default;
    virtual bool isInstalled(const std::string& bundleID) noexcept = 0;
    virtual bool isRunning(const std::string& bundleID) noexcept = 0;
    // Starts the application in the background, without waiting for it. An
    // application that is not installed is left alone.
    virtual void launchHidden(const std::string& bundleID) noexcept = 0;
    // The bundle identifiers of the known applications that run now. May be called from
    // several threads.
    virtual std::set<std::string> running() noexcept = 0;
};

class LocalApplications final : public ApplicationCatalogue {
public:
    struct Application {
        std::string bundleID;
        // The program's file name: looked up on the PATH, and the process name
        // it runs under.
        std::string program;
    };

    // Whether a process of that name runs; by default a reading of every name in /proc.
    using ProcessNamed = std::function<bool(const std::string& name)>;
    // The program's file, if installed; by default a look-up on $PATH.
    using Locate = std::function<std::optional<std::string>(const std::string& program)>;
    // Starts a program file and returns at once.
    using Spawn = std::function<void(const std::string& file)>;

    // Terminal, iTerm2 and System Events; Ghostty ("ghostty") and VS Code ("code").
    static std::vector<Application> known();

    explicit LocalApplications(std::vector<Application> table = known(), ProcessNamed processNamed = {},
                               Locate locate = {}, Spawn spawn = {});

    bool isInstalled(const std::string& bundleID) noexcept override;
    bool isRunning(const std::string& bundleID) noexcept override;
    void launchHidden(const std::string& bundleID) noexcept override;
    std::set<std::string> running() noexcept override;

    // True when a process whose name (/proc/<pid>/comm) is `name` exists, every name read
    // afresh. The kernel keeps at most 15 bytes of a name, so longer names are compared by
    // those.
    static bool anyProcessNamed(const std::string& name, const std::string& procFolder = "/proc");
    // The application a process stands for: the bundle identifier of the known application
    // whose program name is the process's name (/proc/<pid>/comm, compared by its 15 bytes),
    // else that name itself; none for a pid that is not a positive number or cannot be read.
    static std::optional<std::string> applicationOf(long pid, const std::string& procFolder = "/proc",
                                                    const std::vector<Application>& table = known());

private:
    const Application* find(const std::string& bundleID) const noexcept;

    std::vector<Application> table_;
    // The default test: `running` lists the process table once and keeps the names it read.
    std::unique_ptr<ProcessNames> names_;
    ProcessNamed processNamed_;
    Locate locate_;
    Spawn spawn_;
};

}  // namespace brindlecove
