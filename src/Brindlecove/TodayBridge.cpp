/*
 * Carries out session steps on the features and keeps the engine's ledger in line with them. A
 * step method looks up what it needs by session id and hands it to a feature; `settle` later
 * projects the features' state into `app_.ledger`, unless nothing has changed since `built_` was
 * taken. A second path tests that ledger: `checkLater` compares it with a reading made off the
 * main thread, and a difference that survives two readings leads to `checkHere`. Work posted to an
 * executor holds the bridge weakly, so it may outlive it.
 */
#include "Brindlecove/TodayBridge.h"
#include "Kernel/Guarded.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "Brindlecove/AuditReading.h"
#include "Brindlecove/LedgerProjection.h"
#include "Kernel/Executor.h"
#include "CompanionSubsystem/CompanionLog.h"
#include "Kernel/Escaped.h"
#include "PlacesFeature/PlaceIDs.h"

namespace brindlecove {

// The pointer leads into the sessions feature's own list, so it holds only until that list
// changes. Callers use it at once and pass on a copy.
const Session* TodayBridge::liveSession(const std::string& id) const {
    for (const Session& s : app_.sessions.sessions())
        if (s.session_id == id) return &s;
    return nullptr;
}

// Walks the closed list, not `ids`: an id given twice adds nothing, and an id without a closed
// entry is dropped silently.
std::vector<Ended> TodayBridge::closedEntries(const std::vector<std::string>& ids) const {
    std::set<std::string> wanted(ids.begin(), ids.end());
    std::vector<Ended> out;
    for (const Ended& e : Closed::records(app_.closed.ended()))
        if (wanted.count(e.session_id)) out.push_back(e);
    return out;
}

void TodayBridge::focus(const std::string& session) noexcept {
    guarded([&] {
        // The copy keeps the session intact even if the call changes the list that `s` points
        // into. An id with no live session does nothing.
        if (const Session* s = liveSession(session)) app_.sessions.focus(Session(*s));
    });
}

void TodayBridge::toggleFlag(const std::string& session) noexcept {
    guarded([&] {
        if (const Session* s = liveSession(session)) app_.sessions.toggleFlag(Session(*s));
    });
}

void TodayBridge::rename(const std::string& session, const std::string& name) noexcept {
    guarded([&] { app_.names.rename(session, name); });
}

void TodayBridge::reorder(const std::string& session, const std::string& next, bool after) noexcept {
    guarded([&] { app_.sessions.move(session, next, after); });
}

void TodayBridge::put(const std::string& session, const PlaceID& place) noexcept {
    guarded([&] { app_.places.put(session, place); });
}

void TodayBridge::markSaved(const std::string& session) noexcept {
    guarded([&] { app_.closed.markSaved(session); });
}

void TodayBridge::resumeClosed(const std::vector<std::string>& sessions) noexcept {
    guarded([&] { app_.closed.reopen(closedEntries(sessions)); });
}

// Takes the session out of its project, marks its closed entry discarded and then incinerates it.
// The project and place needed to undo this are not noted here; `unincinerate` gets them from its
// `restore` argument.
void TodayBridge::incinerate(const std::string& session) noexcept {
    guarded([&] {
        if (app_.projects.projectOf(session)) app_.projects.remove(session);
        app_.closed.markDiscarded(session);
        app_.sessions.incinerate(session);
    });
}

// Undoes `incinerate`: first the closed and session marks, then project and place, and last the
// question of whether the session must be started again.
void TodayBridge::unincinerate(const RestoreIncinerated& restore) noexcept {
    guarded([&] {
        app_.closed.undiscard(restore.session);
        app_.sessions.unincinerate(restore.session);
        if (restore.project) app_.projects.add(restore.session, *restore.project);
        app_.places.put(restore.session, restore.place);
        // Looked up after the calls above, since lifting the marks may change which rows exist.
        const auto& rows = app_.sessions.rows();
        auto row =
            std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.id() == restore.session; });
        // Without a row the session is resumed, live before or not. With a dormant row it is
        // resumed only if it was live before; a session that was dormant then stays dormant. With
        // a live row nothing is resumed here, and the branch below handles one that was live
        // before.
        bool reopen = row == rows.end() || (restore.wasLive && !row->isLive());
        if (reopen)
            app_.sessions.resume(Resumable(restore.cwd.value_or(app_.home), restore.session, restore.agent));
        else if (restore.wasLive && row->isLive())
            app_.sessions.reopenWhenGone(restore.session);  // only while its close is under way
    });
}

// Purges the closed entry, where `incinerate` only marks it discarded, and leaves the sessions
// feature alone.
void TodayBridge::erase(const std::string& session) noexcept {
    guarded([&] {
        if (app_.projects.projectOf(session)) app_.projects.remove(session);
        app_.closed.purge(session);
    });
}

void TodayBridge::carryOver(const std::string& old, const std::string& replacement) noexcept {
    guarded([&] {
        // Read before anything changes: filing the new session reloads the session list.
        const PlaceID place = app_.places.placeOf(old).id;
        const std::optional<std::string> project = app_.projects.projectOf(old);
        const std::optional<std::string> name = app_.names.name(old);
        // A session on the desk passes no place on, so its replacement stays wherever it already
        // is. Project and name are likewise written only when the old session had one, so nothing
        // of the replacement's is overwritten with an empty value.
        if (place != app_.places.desk().id) app_.places.put(replacement, place);
        if (project) app_.projects.add(replacement, *project);
        if (name) app_.names.rename(replacement, *name);
    });
}

void TodayBridge::add(const std::string& session, const std::string& project) noexcept {
    guarded([&] { app_.projects.add(session, project); });
}

void TodayBridge::removeFromProject(const std::string& session) noexcept {
    guarded([&] { app_.projects.remove(session); });
}

void TodayBridge::drop(const std::string& session, const std::string& onto) noexcept {
    guarded([&] { app_.projects.drop(session, onto); });
}

void TodayBridge::createProject(const std::string& name, const std::optional<std::string>& folder) noexcept {
    guarded([&] { app_.projects.create(name, folder); });
}

void TodayBridge::renameProject(const std::string& from, const std::string& to) noexcept {
    // The answer of `rename` is dropped: this step has no way to report it to the engine.
    guarded([&] { (void)app_.projects.rename(from, to); });
}

void TodayBridge::deleteProject(const std::string& name) noexcept {
    guarded([&] { app_.projects.deleteProject(name); });
}

void TodayBridge::pinProject(const std::string& name, const PlaceID& place, bool on) noexcept {
    guarded([&] { app_.projects.pin(name, place, on); });
}

void TodayBridge::setProjectFolder(const std::string& name,
                                   const std::optional<std::string>& folder) noexcept {
    guarded([&] { app_.projects.setFolder(name, folder); });
}

void TodayBridge::reorderProject(const std::string& name, const std::string& before) noexcept {
    guarded([&] { app_.projects.move(name, before); });
}

// The closed list is reloaded before the places are reconciled, because `reconcile` takes the
// saved sessions from it. The other order would file by the previous list.
void TodayBridge::reloadAll() noexcept {
    guarded([&] {
        if (app_.fromScratch) {
            app_.sessions.reloadAfresh();
            app_.closed.reloadAfresh();
        } else {
            app_.sessions.reload();
            app_.closed.reload();
        }
        app_.places.reconcile(app_.closed.state().saved, PlaceIDs::drawer);
    });
}

// The steps run in this order so that a projection that throws leaves `built_` and the change
// marker untouched, and the next `settle` tries again. `built_` is read back from the ledger after
// adoption, because `settle` compares it with the ledger's own parts.
void TodayBridge::build() {
    app_.ledger.adopt(LedgerProjection::build(app_.features(), app_.kept));
    built_ = app_.ledger.parts();
    if (app_.changes) app_.changes->markBuilt();
}

// Skipping needs all three: a change marker that is current, an earlier build, and a ledger still
// sharing its parts. Without a marker, or before the first build, it builds.
void TodayBridge::settle() noexcept {
    guarded([&] {
        if (!app_.buildsLedger) return;
        // Nothing announced since the last build, and the ledger still the one it gave: the
        // projection would be the same ledger again.
        if (app_.changes && app_.changes->current() && built_ && app_.ledger.parts().sharesAll(*built_)) return;
        build();
    });
}

Ledger TodayBridge::shown() noexcept { return app_.ledger; }

// Projects without `app_.kept`, so nothing from earlier builds is reused, and returns the result
// without adopting it: the shown ledger stays as it was for the comparison.
Ledger TodayBridge::afresh() noexcept {
    try {
        app_.sessions.reloadAfresh();
        app_.closed.reloadAfresh();
        app_.places.reconcile(app_.closed.state().saved, PlaceIDs::drawer);
        return LedgerProjection::build(app_.features());
    } catch (...) {
        BC_ESCAPED();
        return app_.ledger;  // nothing to hold against what is shown
    }
}

namespace {

// How long a reading that differed waits to be made again: longer than the folder signal's
// coalescing, so a file written while the first was read has had its Look.
constexpr double kReadAgainAfter = 2.0;

// What both differences hold.
Missed common(const Missed& a, const Missed& b) {
    // `set_intersection` needs both row collections sorted the same way; the parts may come in any
    // order and keep that of `a`. Rows {p, q, r} against {q, s} leave {q}.
    Missed out;
    std::set_intersection(a.rows.begin(), a.rows.end(), b.rows.begin(), b.rows.end(), std::back_inserter(out.rows));
    for (const std::string& part : a.parts)
        if (std::find(b.parts.begin(), b.parts.end(), part) != b.parts.end()) out.parts.push_back(part);
    return out;
}

}  // namespace

bool TodayBridge::checkLater() noexcept { return screen(std::nullopt); }

// False means no reading was started, and the caller has to fall back on the main-thread check.
bool TodayBridge::screen(std::optional<Missed> earlier) noexcept {
    try {
        if (!app_.checks || !app_.main || !app_.reading) return false;
        std::shared_ptr<AuditReading> reading = app_.reading();
        if (!reading) return false;
        // The ledger is copied when the job is posted, so the reading is held against what was
        // shown at that moment, whatever is built meanwhile. The job shares ownership of the
        // reading and needs nothing from the bridge until it is back on the main thread.
        app_.checks->post([reading, shown = app_.ledger, weak = life_.weak(), main = app_.main,
                           earlier = std::move(earlier)] {
            Ledger fresh = reading->read();
            // The weak handle is resolved on the main thread, where the bridge lives, so it cannot
            // go away between the test and the call.
            main->post([weak, shown, fresh = std::move(fresh), earlier] {
                if (TodayBridge* self = weak.get()) self->screened(shown, fresh, earlier);
            });
        });
        return true;
    } catch (...) {
        BC_ESCAPED();
        return false;
    }
}

// With first differences {p, q} and second {q, s}, q remains and the main-thread check runs. With
// {p} and then {s}, nothing remains and the matter ends there.
void TodayBridge::screened(const Ledger& shownThen, const Ledger& fresh,
                           const std::optional<Missed>& earlier) noexcept {
    guarded([&] {
        Missed differs = Missed::between(shownThen, fresh);
        if (earlier) differs = common(*earlier, differs);
        if (differs.isEmpty()) return;
        // A second reading is never followed by a third: what is left goes straight to the main
        // thread.
        if (earlier) {
            checkHere();
            return;
        }
        // The first differences travel with the delayed job and come back as `earlier`. If the
        // second reading cannot be started, the main-thread check runs at once, so the difference
        // is not lost.
        app_.main->postAfter(kReadAgainAfter, [weak = life_.weak(), differs] {
            TodayBridge* self = weak.get();
            if (self && !self->screen(differs)) self->checkHere();
        });
    });
}

void TodayBridge::checkHere() noexcept {
    guarded([&] {
        // Taken before `settle`, so a change from either the ordinary build or the check leads to
        // a publish. Equal parts publish nothing.
        const LedgerParts before = app_.ledger.parts();
        // Changes already announced but not yet built go in first; otherwise the check would count
        // them as missed.
        settle();
        checkFromScratch(*this);
        if (app_.publish && !(app_.ledger.parts() == before)) app_.publish();
    });
}

std::string TodayBridge::missedLine(const Missed& missed, double secondsSince1970) {
    Json body = Json::object();
    body["at"] = CompanionLog::stamp(secondsSince1970);
    body["rows"] = missed.rows;
    body["parts"] = missed.parts;
    return dumpJsonEscapingSlashes(Json{{"missed", std::move(body)}});
}

void TodayBridge::missed(const Missed& missed) noexcept {
    guarded([&] {
        std::string line = missedLine(missed, app_.clock.now());
        if (app_.appendTrace) app_.appendTrace(line);
    });
    // The rebuild has a block of its own and does not depend on a trace having been written. The
    // kept state is emptied in place, so whoever else holds that object sees it emptied too.
    guarded([&] {
        if (!app_.buildsLedger) return;
        if (app_.kept) *app_.kept = LedgerProjection::Kept();
        build();
    });
}

}  // namespace brindlecove
