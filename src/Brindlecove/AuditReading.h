#pragma once

// The safety-net reload's reading from scratch, made off the main thread: models of its own, over
// copies of what the main models keep in their state files and over readers of the data folder
// with a parse cache of their own, reloaded and projected into a ledger that nothing else holds.
// Made on the main thread (it copies the models' state there, a few small maps and lists), read
// once on any one thread, which makes its readers and its models. It opens, closes or resumes nothing and writes no state file: its stores
// keep what its models save in memory, its terminals are none; the readers it is given change
// nothing in the folder either (`AppStorage::ownReaders`).
//
// What the main models hold only in memory (the terminals' tab titles, the closes and reopens
// under way, the sweep's process table) it does not have, so where those show in a row its ledger
// differs from the HUD's; the caller takes a difference only as a reason to look again on the
// main thread, never as the answer.
//
//   AuditReading reading(app.features(), storage.ownReaders(), boot, clock, home, tabsScanned);
//   audits.post([reading = ...] { Ledger fresh = reading->read(); ... });

#include <functional>
#include <memory>
#include <string>

#include "Brindlecove/AppStorage.h"
#include "Brindlecove/FeatureModels.h"
#include "Core/Ledger.h"

namespace brindlecove {

class AuditReading {
public:
    // `readers` is called once, by `read`.
    AuditReading(const FeatureModels& app, std::function<OwnReaders()> readers, double bootTime,
                 const Clock& clock, std::string home, bool tabsScanned);
    ~AuditReading();
    AuditReading(const AuditReading&) = delete;
    AuditReading& operator=(const AuditReading&) = delete;

    // The features read from scratch and projected from scratch. Cannot fail: what cannot be read
    // is what a reload from scratch makes of it.
    Ledger read();

private:
    struct Held;
    struct Parts;
    std::unique_ptr<Held> held_;
    std::function<OwnReaders()> readers_;
};

}  // namespace brindlecove
