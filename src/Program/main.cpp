// The program's entry: the settings of its earlier names are carried over once, then
// "--dump" prints the state and ends the process at once; otherwise the application runs.

#include <cstdio>
#include <cstdlib>

#include "AppShell/Application.h"
#include "Brindlecove/Program.h"
#include "Brindlecove/RenameMigration.h"
#include "PlatformAdapter/UserDefaults.h"

int main(int argc, char** argv) {
    using namespace brindlecove;
    {
        UserDefaults defaults;
        RenameMigration::run(defaults);
    }
    if (Program::wantsDump(argc, argv)) {
        bool written = Program::dump();
        std::_Exit(written ? 0 : 1);
    }
    return Application::run(argc, argv);
}
