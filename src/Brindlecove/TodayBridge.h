#pragma once

// The engine's Today target: carries out today's steps on the session features, folds their
// state back into the engine's ledger through the projection, and writes the audit line of
// what the safety-net reload's check found the ordinary road got wrong. It holds no state and makes
// no decisions beyond the lookups below; every rule lives in the feature it calls.
// Main thread only; the dispatcher calls one operation at a time.

#include <string>
#include <vector>

#include "Brindlecove/FeatureModels.h"
#include "Core/Audited.h"
#include "Core/Today.h"
#include "Kernel/Lifeline.h"

namespace brindlecove {

class TodayBridge final : public Today {
public:
    // The parts are the composition root's; they outlive the bridge.
    explicit TodayBridge(BridgeParts app) : app_(std::move(app)) {}
    ~TodayBridge() override { life_.end(); }

    void focus(const std::string& session) noexcept override;
    void toggleFlag(const std::string& session) noexcept override;
    void rename(const std::string& session, const std::string& name) noexcept override;
    void reorder(const std::string& session, const std::string& next, bool after) noexcept override;
    void put(const std::string& session, const PlaceID& place) noexcept override;
    void markSaved(const std::string& session) noexcept override;
    void resumeClosed(const std::vector<std::string>& sessions) noexcept override;
    void incinerate(const std::string& session) noexcept override;
    void unincinerate(const RestoreIncinerated& restore) noexcept override;
    void erase(const std::string& session) noexcept override;
    void carryOver(const std::string& old, const std::string& replacement) noexcept override;
    void add(const std::string& session, const std::string& project) noexcept override;
    void removeFromProject(const std::string& session) noexcept override;
    void drop(const std::string& session, const std::string& onto) noexcept override;
    void createProject(const std::string& name, const std::optional<std::string>& folder) noexcept override;
    void renameProject(const std::string& from, const std::string& to) noexcept override;
    void deleteProject(const std::string& name) noexcept override;
    void pinProject(const std::string& name, const PlaceID& place, bool on) noexcept override;
    void setProjectFolder(const std::string& name,
                          const std::optional<std::string>& folder) noexcept override;
    void reorderProject(const std::string& name, const std::string& before) noexcept override;
    void reloadAll() noexcept override;
    void settle() noexcept override;
    Ledger shown() noexcept override;
    // Leaves the features as their files are, read from scratch: what they announce then reaches
    // the HUD by the ordinary rebuild.
    Ledger afresh() noexcept override;
    // With somewhere to read off the main thread: the check's reading from scratch is made there
    // and held against what was shown when it began. A difference is read again a moment later,
    // and only what differs both times brings the check onto the main thread, where it decides:
    // a file written while it was read differs once, a state only the main models hold (a tab's
    // title) differs every time but not there, a miss differs everywhere.
    bool checkLater() noexcept override;
    // Also forgets what the builds hand on to each other and builds the ledger from scratch, so
    // that the HUD shows the files again however the difference went wrong.
    void missed(const Missed& missed) noexcept override;

    // The audit line, without a line break:
    // {"missed":{"at":"2026-03-04T05:06:07Z","parts":[...],"rows":[...]}}, compact, keys
    // sorted, "/" escaped, the time in UTC to whole seconds.
    static std::string missedLine(const Missed& missed, double secondsSince1970);

private:
    // The first published live session with exactly that id; none for a dormant row or a
    // closed entry.
    const Session* liveSession(const std::string& id) const;
    // The closed entries of those ids, in the closed list's order (newest first).
    std::vector<Ended> closedEntries(const std::vector<std::string>& ids) const;

    // Adopts a fresh projection and notes it as the last build.
    void build();
    // Starts a reading off the main thread; false where none can be made. `earlier`: what the
    // reading before found different.
    bool screen(std::optional<Missed> earlier) noexcept;
    // On the main thread, with the reading made off it and what was shown when it began.
    void screened(const Ledger& shownThen, const Ledger& fresh, const std::optional<Missed>& earlier) noexcept;
    // The check on the main thread, after what the features announced is built.
    void checkHere() noexcept;

    BridgeParts app_;
    // The ledger's parts as the last build left them.
    std::optional<LedgerParts> built_;
    Lifeline<TodayBridge> life_{*this};
};

}  // namespace brindlecove
