// The setup script's status lines.

#include "Brindlecove/SetupStatus.h"
#include "FuzzCheck.h"

using namespace brindlecove;

BC_FUZZ_TARGET(bytes) {
    HookStatus status = HookStatus::parse(bytes);
    status.needsRepair();
}
