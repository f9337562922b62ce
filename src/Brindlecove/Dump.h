#pragma once

// The headless view of the program's state: with "--dump" the program builds its composition
// root, lets the engine sweep the session files once, and prints the live sessions grouped by
// project, the closed sessions, the projects and the session files' names as one JSON
// document (indented, keys sorted) on standard output.

#include <string>

#include "Brindlecove/Wiring.h"
#include "Kernel/Json.h"

namespace brindlecove {

namespace Dump {

// The document for the composition root as it stands now.
Json document(Wiring& app);
// Sends `Look` (start) and answers the document after the sweep, as text with a final line break.
std::string run(Wiring& app);

}  // namespace Dump

}  // namespace brindlecove
