// The hook's session and history files: any bytes read as a live session, as an ended one and
// as the generic object the endings come from; a record that decodes is settled (rewritten)
// and must decode again to the same record.

#include "FuzzCheck.h"
#include "FileAdapter/JsonFile.h"
#include "StorageSubsystem/SessionFiles.h"

using namespace brindlecove;

BC_FUZZ_TARGET(bytes) {
    std::string text(bytes);
    HistoryFiles::endedKind().parse(text);
    auto object = SessionFiles::objectKind().parse(text);
    if (!object) return;
    auto session = Session::fromJson(*object);
    (*object)["state"] = "done";
    (*object)["detail"] = "";
    auto rewritten = stateFileText(*object);
    if (!rewritten) return;
    auto again = SessionFiles::objectKind().parse(*rewritten);
    fuzz::check(again.has_value(), "a settled session file reads back");
    fuzz::check(*again == *object, "a settled session file reads back unchanged");
    if (session) fuzz::check(Session::fromJson(*again).ok(), "a settled session still decodes");
}
