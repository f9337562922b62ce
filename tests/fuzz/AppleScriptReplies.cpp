// The terminals' replies to the tab scans and title lookups.

#include "FuzzCheck.h"
#include "TerminalAdapter/ITermApp.h"
#include "TerminalAdapter/TerminalApp.h"

using namespace brindlecove;

BC_FUZZ_TARGET(bytes) {
    TabReply::parse(bytes);
    ITermApp::parseList(bytes);
    ITermApp::parseTitles(bytes);
}
