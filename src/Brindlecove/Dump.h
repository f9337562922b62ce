#pragma once

// The headless view of the program's state: with "--dump" the program builds its composition
// root, lets the engine sweep the session files once, and prints the live sessions grouped by
// project, the closed sessions, the projects and the session files' names as one JSON
// document (indented, keys sorted) on standard output, written as it is made.

#include "Brindlecove/Wiring.h"
#include "Kernel/JsonStream.h"

namespace brindlecove {

namespace Dump {

// Writes the document for the composition root as it stands now.
void write(Wiring& app, JsonStream& out);
// Sends `Look` (start) and writes the document after the sweep; false when it could not all be
// written. The caller adds the final line break.
bool run(Wiring& app, JsonStream& out);

}  // namespace Dump

}  // namespace brindlecove
