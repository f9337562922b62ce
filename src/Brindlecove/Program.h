#pragma once

// The program's own composition: the process's data folder, the user's defaults, the real
// queues and clock, and the program's runtime, as the entry point builds them.

#include "Brindlecove/Wiring.h"
#include "TerminalAdapter/AppleScript.h"
#include "TerminalAdapter/Applications.h"

namespace brindlecove {

namespace Program {

// The session runtime over the sessions model, sending into the dispatcher.
RuntimeMaker standardRuntime();

// The desktop's applications, and the one script runner through which every terminal host
// talks to its application (so no two scripts ever run at once): made by the entry point,
// handed down, and kept until the process ends (a focus request may still run then).
struct Desktop {
    LocalApplications applications;
    AppleScript scripts;
    Desktop();
};

// The process's platform for the composition root: the real terminals over `desktop`, setup
// folder and runtime.
Wiring::Platform platform(UserDefaults& defaults, Executor& main, Executor& worker, const Clock& clock,
                          Dialogs& dialogs, Desktop& desktop);

// Whether the arguments (after the program's name) hold exactly "--dump".
bool wantsDump(int argc, const char* const* argv);

// The dump mode: builds the composition root over the process's data folder, sweeps once,
// writes the document to standard output and flushes it. Answers whether it was written and
// every state file the sweep changed was saved.
// The main queue is never drained, so nothing the sweep queued runs.
// `readOnly` (another process owns the data folder): the same document from the folder as
// it stands, and nothing written at all (see `ReadOnlyStorage`).
bool dump(bool readOnly = false);

}  // namespace Program

}  // namespace brindlecove
