#include "Brindlecove/Program.h"

#include <cstdio>
#include <string_view>

#include "Brindlecove/Dump.h"
#include "Brindlecove/MainQueue.h"
#include "Brindlecove/Setup.h"
#include "Brindlecove/StorageAccess.h"
#include "FileAdapter/Paths.h"
#include "Kernel/Folders.h"
#include "PlatformAdapter/WorkerQueue.h"
#include "RuntimeSubsystem/Runtime.h"
#include "StorageSubsystem/FileStorage.h"
#include "StorageSubsystem/ReadOnlyStorage.h"
#include "TerminalAdapter/OsascriptEngine.h"

namespace brindlecove {

RuntimeMaker Program::standardRuntime() {
    return [](Sessions& sessions, std::function<void(AnyTrigger)> send) -> std::unique_ptr<SessionRuntime> {
        return std::make_unique<Runtime>(sessions, std::move(send));
    };
}

Program::Desktop::Desktop() : scripts(std::make_shared<OsascriptEngine>()) {}

Wiring::Platform Program::platform(UserDefaults& defaults, Executor& main, Executor& worker, const Clock& clock,
                                   Dialogs& dialogs, Desktop& desktop) {
    return Wiring::Platform{
        .defaults = defaults,
        .main = main,
        .worker = worker,
        .clock = clock,
        .dialogs = dialogs,
        .home = folders::home().string(),
        .bundled = Setup::bundled(),
        .hosts = Terminals::standard(desktop.scripts),
        .installed = Terminals::installedIn(desktop.applications),
        .runtime = standardRuntime(),
        .applications = &desktop.applications,
    };
}

bool Program::wantsDump(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::string_view(argv[i]) == "--dump") return true;
    return false;
}

bool Program::dump(bool readOnly) {
    // Everything lives until the process ends: the caller ends it at once, without
    // waiting for the workers or destroying what they may still touch.
    auto* defaults = new UserDefaults();
    auto* main = new MainQueue();
    auto* worker = new SerialQueue(Queue::companion);
    auto* clock = new SystemClock();
    auto* dialogs = new HeadlessDialogs();
    auto* parsed = new ParsedFiles();
    auto* desktop = new Desktop();
    const Paths paths = Paths::fromEnvironment();
    // Each session folder is listed once for the whole run.
    constexpr auto once = FileStorage::Listings::once;
    auto* storage = new StorageAccess(readOnly ? StorageAccess([paths, parsed] {
        return std::make_unique<ReadOnlyStorage>(
            std::make_unique<FileStorage>(FileStorage::asItIs(paths, *parsed, once)), paths);
    })
                                               : StorageAccess::files(paths, *parsed, once));
    Wiring::Platform platform = Program::platform(*defaults, *main, *worker, *clock, *dialogs, *desktop);
    // The document is made from the features; the process ends right after it.
    platform.readsLedger = false;
    auto* app = new Wiring(*storage, std::move(platform));
    auto toStdout = [](std::string_view text) { return std::fwrite(text.data(), 1, text.size(), stdout) == text.size(); };
    JsonStream out(toStdout);
    bool written = Dump::run(*app, out) && toStdout("\n");
    written = std::fflush(stdout) == 0 && written;
    // A state file the sweep had to write and could not: the run did not do its work.
    return written && !storage->saveFailed();
}

}  // namespace brindlecove
