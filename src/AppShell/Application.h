#pragma once

// The application run: the Qt application, the composition root over the
// process's data folder, the delegate's launch, then the event loop until the
// user quits. A second copy, or a declined first setup, ends at once.

namespace brindlecove::Application {

// Answers the process's exit status.
int run(int argc, char** argv);

}  // namespace brindlecove::Application
