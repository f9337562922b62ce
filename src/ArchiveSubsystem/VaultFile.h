#pragma once

#include "ArchiveSubsystem/ArchivePorts.h"
#include "FileAdapter/FileStore.h"

namespace brindlecove {

// state/vault.json: the vault's record; an unreadable file loads as the empty state.
using VaultFile = FileStore<VaultStateStore, VaultState>;

}  // namespace brindlecove
