// The program's state files and the ledger: whatever decodes is saved, and the saved text
// decodes again to the same value.

#include "ArchiveSubsystem/VaultState.h"
#include "FuzzCheck.h"
#include "FileAdapter/JsonFile.h"
#include "NamesFeature/NamesPorts.h"
#include "StorageSubsystem/LedgerState.h"
#include "WindowFeature/WindowSettings.h"

using namespace brindlecove;

namespace {

template <class T>
void roundTrip(const std::string& bytes, const char* what) {
    auto value = decodeStateText<T>(bytes);
    if (!value) return;
    auto text = stateFileText(JsonCodec<T>::encode(*value));
    if (!text) return;  // a value that cannot be written is not written
    auto again = decodeStateText<T>(*text);
    fuzz::check(again.has_value(), what);
    fuzz::check(*again == *value, what);
}

}  // namespace

BC_FUZZ_TARGET(bytes) {
    std::string text(bytes);
    roundTrip<LedgerState>(text, "the ledger reads back as saved");
    roundTrip<NameMap>(text, "names read back as saved");
    roundTrip<WindowSettings>(text, "window settings read back as saved");
    roundTrip<VaultState>(text, "the vault state reads back as saved");
}
