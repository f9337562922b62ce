// The HUD module's one entry, which the program looks up by name after loading the module.

#include "AppShell/Application.h"

// `owner`: the data folder another process owns (this copy only asks it to show itself); null to run the HUD.
extern "C" __attribute__((visibility("default"))) int brindlecove_hud(int argc, char** argv, const char* owner) {
    if (owner) return brindlecove::Application::secondCopy(argc, argv, owner);
    return brindlecove::Application::run(argc, argv);
}
