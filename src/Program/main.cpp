// The program's entry: the settings of its earlier names are carried over once, then
// "--dump" prints the state and ends the process at once; otherwise the application runs.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "AppShell/Application.h"
#include "Brindlecove/Program.h"
#include "Brindlecove/RenameMigration.h"
#include "Kernel/DiskSync.h"
#include "PlatformAdapter/UserDefaults.h"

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

int main(int argc, char** argv) {
    using namespace brindlecove;
    openClosedStandardDescriptors();
    {
        UserDefaults defaults;
        RenameMigration::run(defaults);
    }
    if (Program::wantsDump(argc, argv)) {
        bool written = Program::dump();
        // The syncs still queued (the archive batch, the state files) get their turn first.
        diskSync::waitAtMost(2.0);
        std::_Exit(written ? 0 : 1);
    }
    return Application::run(argc, argv);
}
