#pragma once

#include "FileAdapter/Paths.h"
#include "StorageSubsystem/LedgerState.h"

namespace brindlecove {

// Joins the older layout's separate state files into state/ledger.json, once:
// the ledger file's existence (readable or not) records that it ran. Before
// the first ledger is written the whole data folder is backed up beside it.
namespace LedgerMerge {

// When state/ledger.json does not exist: the backup, then the merged state
// saved as the ledger. `now` names the backup. When the backup fails nothing is
// merged, the reason goes to standard error, and the answer is false: the ledger
// must then stay absent, so that the next start backs up and merges again.
bool runIfNeeded(const Paths& paths, double now);

// Copies the data folder to "<name>.bak-yyyy-MM-dd-HHmm" beside it (Backup.h);
// false, with the reason on standard error, when no whole backup stands there.
bool backup(const Paths& paths, double now);

// Version 1 with each part read from its older file on its own: a missing or
// unreadable file gives that part's default, without affecting the others.
LedgerState merged(const Paths& paths);

}  // namespace LedgerMerge

}  // namespace brindlecove
