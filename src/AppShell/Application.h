#pragma once

// The application run: the Qt application, the composition root over the
// process's data folder, the delegate's launch, then the event loop until the
// user quits. A second copy, or a declined first setup, ends at once.

#include <string>

namespace brindlecove::Application {

// Answers the process's exit status.
int run(int argc, char** argv);

// Another process owns the data folder `folder`: asks it to show itself over the
// single-instance socket, when that answers (status 0); otherwise says which folder
// is in use (status 1). Nothing of the data folder is read or written.
int secondCopy(int argc, char** argv, const std::string& folder);

}  // namespace brindlecove::Application
