// The program's entry: the soft descriptor limit is raised to the hard one (children get the
// one the program was given), the data folder's lock is taken, the settings of its earlier names
// are carried over once, then "--dump" prints the state and ends the process at once;
// otherwise the HUD's module is loaded and the application runs (or, when another process owns
// the folder, asks it to show itself and quits).

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Brindlecove/Program.h"
#include "Brindlecove/RenameMigration.h"
#include "FileAdapter/FolderLock.h"
#include "FileAdapter/Paths.h"
#include "Kernel/Folders.h"
#include "Kernel/DiskSync.h"
#include "Kernel/Queue.h"
#include "PlatformAdapter/UserDefaults.h"
#include "SubprocessAdapter/DescriptorLimit.h"

// A standard descriptor the caller left closed is opened on /dev/null: otherwise the
// first file the program opens would take its number, and the document of "--dump" or
// any stray message would be written into that file (a trace file, a state file).
static void openClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lower numbers are open by now, so the new descriptor is `fd` itself.
        int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened > 2) ::close(opened);
    }
}

// One owner per data folder: the lock is taken before anything reads or writes the folder
// and held until the process ends. Only a lock held by another process changes what runs;
// one that cannot be made at all (a read-only folder) is told, and the program runs as before.
static brindlecove::FolderLock lockDataFolder() {
    using namespace brindlecove;
    FolderLock lock = FolderLock::take(Paths::fromEnvironment().root());
    if (lock.state() == FolderLock::State::unavailable) {
        const std::string line = "brindlecove: cannot lock " + lock.file().string() + " (" + lock.reason() +
                                 "), so another copy could use this data folder at the same time\n";
        std::fputs(line.c_str(), stderr);
    }
    return lock;
}

// The HUD, with the toolkit it draws with, is a module of its own among the program's resources:
// loaded only here, so that a run that draws nothing never loads it. `owner`: the data folder
// another process owns.
static int runHud(int argc, char** argv, const char* owner) {
    const std::string module = (brindlecove::folders::resources() / "hud.so").string();
    void* loaded = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    using Entry = int (*)(int, char**, const char*);
    auto entry = loaded ? reinterpret_cast<Entry>(::dlsym(loaded, "brindlecove_hud")) : nullptr;
    if (!entry) {
        const char* why = ::dlerror();
        const std::string line = "brindlecove: cannot load the HUD from " + module + " (" +
                                 (why ? why : "no entry") + "); \"brindlecove --dump\" still prints the sessions\n";
        std::fputs(line.c_str(), stderr);
        return 1;
    }
    return entry(argc, argv, owner);
}

int main(int argc, char** argv) {
    using namespace brindlecove;
    // This thread runs the main queue for the life of the program.
    const queues::Running mainQueue(Queue::main);
    openClosedStandardDescriptors();
    // Before any thread starts: one pidfd per live session, and the files a sweep reads, must
    // not run out at the usual soft limit while the hard one allows far more.
    descriptorLimit::raise();
    const FolderLock lock = lockDataFolder();
    const bool owned = !lock.heldElsewhere();
    if (owned) {
        UserDefaults defaults;
        RenameMigration::run(defaults);
    }
    if (Program::wantsDump(argc, argv)) {
        if (!owned) {
            const std::string line = "brindlecove: another copy is using " + Paths::fromEnvironment().root().string() +
                                     "; printing what it holds without writing anything\n";
            std::fputs(line.c_str(), stderr);
        }
        bool written = Program::dump(!owned);
        // The syncs still queued (the archive batch, the state files) get their turn first.
        diskSync::waitAtMost(2.0);
        std::_Exit(written ? 0 : 1);
    }
    if (!owned) {
        const std::string folder = Paths::fromEnvironment().root().string();
        return runHud(argc, argv, folder.c_str());
    }
    return runHud(argc, argv, nullptr);
}
