/*
 * Turns the session files a source lists into published sessions and rows, and keeps the saved
 * state of flags, seen marks, order, titles and incinerated ids. A reload sorts the files out,
 * looks up endings for ordered ids that are no longer live, settles order and titles, publishes
 * what differs and only then saves. Actions that alter the state change a copy and hand it to
 * `save`, and a reload carries the change into the lists. The sweep judges files apart from this,
 * against processes, tabs and transcripts; the stamps and process records it leaves behind are
 * what `settle` and `terminate` consult later.
 */
#include "SessionsFeature/Sessions.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "Kernel/Config.h"
#include "Kernel/Folders.h"
#include "NamesFeature/NamesRules.h"
#include "SessionsFeature/SessionsRules.h"

namespace brindlecove {

namespace {

// Stands in as the working folder when a session to be resumed has no cwd recorded.
std::string homeFolder() { return folders::home().string(); }

// A tty that can stand for a tab: present and not empty.
bool sameTab(const std::optional<std::string>& tty, const std::optional<std::string>& front) {
    // Two missing or two empty ttys do not match, so a session without a terminal is never taken
    // for the one in front.
    return tty && front && !tty->empty() && *tty == *front;
}

// Finds the items of a list by id, asked in the list's order: an item in step is found without a
// lookup, the others through an index made at the first one out of step. Ids are unique in the list.
template <class Item>
class InStep {
public:
    explicit InStep(const std::vector<Item>& items) : items_(items) {}
    const Item* find(const std::string& id) {
        // The cursor moves only on a match. For items a, b, c asked as a, c, b: a matches and the
        // cursor goes to b; c is out of step and comes from the index; b still matches at the
        // cursor.
        if (next_ < items_.size() && items_[next_].id() == id) return &items_[next_++];
        // An empty index means none was built yet. With an empty list the loop adds nothing and
        // the lookup gives null.
        if (byId_.empty())
            for (const auto& item : items_) byId_.try_emplace(item.id(), &item);
        auto it = byId_.find(id);
        return it == byId_.end() ? nullptr : it->second;
    }

private:
    // Held by reference, and the index keeps views of the items' ids and pointers to the items, so
    // the list must not change while the finder is in use.
    const std::vector<Item>& items_;
    std::size_t next_ = 0;
    std::unordered_map<std::string_view, const Item*> byId_;
};

}  // namespace

Sessions::Sessions(SessionSource& source, ProcessProbe& probe, SessionTerminal& terminal, SessionsStateStore& store,
                   Names& names, const Clock& clock, bool tabsScanned)
    : source_(source),
      probe_(probe),
      terminal_(terminal),
      store_(store),
      names_(names),
      clock_(clock),
      tabsScanned_(tabsScanned) {
    // Adopted rather than saved, so loading writes nothing back. The lists stay empty until the
    // first reload.
    adoptState(store.load());
}

void Sessions::adoptState(SessionsState next) {
    state_ = std::move(next);
    // Rebuilt whole with each new state. `has` and the order check in `reload` answer from this
    // index, so `state_.order` must not be changed in any other way.
    inOrder_.clear();
    inOrder_.insert(state_.order.begin(), state_.order.end());
}

void Sessions::save(SessionsState next) {
    // An equal state is neither adopted nor written, so callers need not check for a change
    // themselves.
    if (next == state_) return;
    adoptState(std::move(next));
    store_.save(state_);
}

// The pointer leads into `tabs_` and holds only until the next `applyTabs` clears the map.
const std::string* Sessions::tabTitle(const std::optional<std::string>& tty) const {
    if (!tty) return nullptr;
    auto it = tabs_.find(*tty);
    return it == tabs_.end() ? nullptr : &it->second;
}

bool Sessions::has(const std::string& id) const {
    return inOrder_.count(id) > 0;
}

// The pointer leads into `state_` and must not be kept across a call that may save a new state.
const std::string* Sessions::knownTitleOf(const std::string& id) const {
    auto it = state_.knownTitles.find(id);
    return it == state_.knownTitles.end() ? nullptr : &it->second;
}

Sessions::Listed Sessions::sortOut(std::vector<Session> files, const std::set<std::string>& unreadable,
                                   const SessionsState& current) const {
    // A file has one of three fates: incinerated ones are dropped, superseded ones are noted as
    // present without a row, the rest become visible. `fileIds` takes in all of them and the
    // unreadable ones, because later steps ask whether a file exists, not whether it is shown.
    Listed out;
    out.withoutRow = unreadable;
    out.fileIds.insert(unreadable.begin(), unreadable.end());
    std::unordered_set<std::string> superseded;
    for (const auto& f : files) out.fileIds.insert(f.id());
    for (const auto& r : SessionsRules::replacements(files)) superseded.insert(r.old);

    for (auto& f : files) {
        // Tested before the superseded check, so an incinerated session is not reported as present
        // without a row either.
        if (current.incinerated.count(f.id())) continue;
        if (superseded.count(f.id())) {
            out.withoutRow.insert(f.id());
            continue;
        }
        std::optional<std::string> tab;
        if (const std::string* raw = tabTitle(f.tty)) tab = SessionsRules::stripGlyph(*raw);
        std::string live = NamesRules::liveTitle(tab, f.label, f.cwd);
        f.title = NamesRules::title(names_.name(f.id()), live);
        f.unread = SessionsRules::unread(f, current.seen);
        // The live title is what gets remembered, not `f.title`, which also takes in the name from
        // `names_`. The id has to be copied here, before the next line moves the session away.
        out.titles.emplace_back(f.id(), std::move(live));
        out.visible.push_back(std::move(f));
    }
    return out;
}

std::unordered_map<std::string, Ending> Sessions::endingsOf(const SessionsState& tidied,
                                                            const std::unordered_set<std::string_view>& liveIds,
                                                            const std::set<std::string>& unreadable) {
    std::vector<std::string> candidates;
    std::unordered_set<std::string> asked;
    for (const auto& id : tidied.order) {
        // The insert stands last, so it only notes ids that pass the other tests, and it drops
        // repeats. With order a, b, b, c and a live, the candidates are b and c.
        if (liveIds.count(id) || unreadable.count(id) || tidied.incinerated.count(id) || !asked.insert(id).second)
            continue;
        candidates.push_back(id);
    }
    std::unordered_map<std::string, Ending> endingsById;
    if (!candidates.empty()) {
        // If the source gives several endings for one id, the first is kept.
        for (auto& e : source_.endings(candidates)) endingsById.try_emplace(e.id, std::move(e));
    }
    return endingsById;
}

std::set<std::string> Sessions::keptIncinerated(const SessionsState& tidied,
                                                const std::unordered_set<std::string>& fileIds) {
    std::set<std::string> incinerated;
    for (const auto& id : tidied.incinerated) {
        // The file test comes first, so the history is asked only about ids without a file. These
        // ids need a question of their own because `endingsOf` leaves incinerated ones out.
        if (fileIds.count(id) || !source_.endings({id}).empty()) incinerated.insert(id);
    }
    return incinerated;
}

std::vector<Row> Sessions::rowsFor(const std::vector<std::string>& order,
                                   const std::unordered_map<std::string, Ending>& endings,
                                   const std::map<std::string, std::string>& knownTitles) const {
    const double boot = probe_.bootTime();
    // The published sessions are in list order, and so were the rows: each is walked beside the
    // order. The rows as published are shared where an entry comes out as it was.
    InStep<Session> visible(sessions_);
    // These are still the rows of the previous reload, while `sessions_` is already the new list:
    // `reload` has to publish the sessions before it calls this.
    InStep<Row> earlier(rows_);
    std::vector<Row> rows;
    rows.reserve(order.size());
    std::unordered_set<std::string_view> listed;  // one row per id: the first
    listed.reserve(order.size());
    for (const auto& id : order) {
        if (!listed.insert(id).second) continue;
        if (const Session* v = visible.find(id)) {
            const Row* old = earlier.find(id);
            // An old row of the other kind gives null here, so a session that went from ended to
            // live gets a new entry.
            if (old && old->session() && *old->session() == *v) rows.push_back(*old);
            else rows.push_back(Row::live(*v));
        } else if (auto e = endings.find(id); e != endings.end()) {
            const Ending& ending = e->second;
            std::optional<std::string> known;
            // Looked up in the map passed in, not in `state_`: the reload may have learnt titles
            // that it has not saved yet.
            if (auto k = knownTitles.find(id); k != knownTitles.end()) known = k->second;
            Dormant d;
            d.id = id;
            d.cwd = ending.cwd;
            d.title = NamesRules::title(names_.name(id), NamesRules::endedTitle(known, ending.label, ending.cwd));
            d.ended = ending.ended;
            d.agent = ending.agent;
            d.byRestart = SessionsRules::byRestart(ending, boot);
            d.reopening = reopening_.count(id) > 0;
            const Row* old = earlier.find(id);
            if (old && old->dormant() && *old->dormant() == d) rows.push_back(*old);
            else rows.push_back(Row::ended(std::move(d)));
        } else {
            // An id with neither a published session nor an ending, such as one whose file could
            // not be read, gives no row, even where it keeps its place in the order.
            listed.erase(id);
        }
    }
    return rows;
}

void Sessions::reloadAfresh() {
    // The guard resets the flag even if the reload throws; otherwise later plain reloads would go
    // on reading every file again.
    struct Afresh {
        bool& on;
        explicit Afresh(bool& on) : on(on) { on = true; }
        ~Afresh() { on = false; }
    } afresh{afresh_};
    reload();
}

void Sessions::reload() {
    SessionListing listing = afresh_ ? source_.listing() : source_.relisting();
    // A folder that could not be listed says nothing about any session: keep what we have.
    if (!listing.complete) return;
    // The state as it was; nothing below changes it before the save at the end.
    const SessionsState& current = state_;
    // Files that are there but could not be read this time keep their place and marks.
    const std::set<std::string> unreadable(listing.unreadable.begin(), listing.unreadable.end());
    Listed listed = sortOut(std::move(listing.sessions), unreadable, current);

    // A set missing from `marks` means no change, both here and where the next state is built. The
    // flags are settled before publishing because each session carries its own.
    SessionsRules::Marks marks = SessionsRules::tidy(current, listed.visible, unreadable);
    const std::set<std::string>& flagged = marks.flagged ? *marks.flagged : current.flagged;
    // The ids below view the listed sessions, which stay in place until they are sorted; nothing
    // asks them after that.
    std::unordered_set<std::string_view> liveIds;
    liveIds.reserve(listed.visible.size());
    for (auto& s : listed.visible) {
        s.flagged = flagged.count(s.id()) > 0;
        liveIds.insert(s.id());
    }
    const std::unordered_map<std::string, Ending> endingsById = endingsOf(current, liveIds, unreadable);
    std::set<std::string> incinerated = keptIncinerated(current, listed.fileIds);

    const double now = clock_.now();
    // Has to run before `reopenGone`, which may add ids whose ending is not in `endingsById`; this
    // test would drop those at once.
    std::erase_if(reopening_, [&](const auto& entry) {
        return liveIds.count(entry.first) || !endingsById.count(entry.first) ||
               now - entry.second >= Config::Sessions::reopenLapse;
    });
    // Worked out before the rows are built, so that a dormant row already shows as reopening in
    // this same reload. The terminal itself is asked only at the end.
    const std::vector<Resumable> reopenNow = reopenGone(listed.fileIds, endingsById);

    // The order: the saved one while every id of it is still there (live, unreadable or ended)
    // and no session is new to it.
    auto kept = [&](const std::string& id) {
        return liveIds.count(id) > 0 || unreadable.count(id) > 0 || endingsById.count(id) > 0;
    };
    // With a saved order of a, b, c where a is live, b has ended and c is neither live, unreadable
    // nor ended, the order is rebuilt. A live d that the index lacks has the same effect.
    const bool orderSame = std::all_of(current.order.begin(), current.order.end(), kept) &&
                           std::all_of(listed.visible.begin(), listed.visible.end(),
                                       [&](const Session& s) { return inOrder_.count(s.id()) > 0; });
    std::optional<std::vector<std::string>> newOrder;
    if (!orderSame) {
        std::set<std::string> keep = unreadable;
        for (const auto& [id, e] : endingsById) keep.insert(id);
        newOrder = SessionsRules::order(current.order, listed.visible, keep);
    }
    // Refers into `newOrder` or the state, so neither may be moved from until the rows are built.
    const std::vector<std::string>& order = newOrder ? *newOrder : current.order;
    // The remembered titles: the saved ones while no live title is new.
    const bool titlesSame = std::all_of(listed.titles.begin(), listed.titles.end(), [&](const auto& t) {
        // An empty live title is no news, so it does not by itself cause the remembered titles to
        // be rebuilt.
        if (t.second.empty()) return true;
        auto known = current.knownTitles.find(t.first);
        return known != current.knownTitles.end() && known->second == t.second;
    });
    std::optional<std::map<std::string, std::string>> newTitles;
    if (!titlesSame) newTitles = SessionsRules::remember(current.knownTitles, listed.titles);
    const std::map<std::string, std::string>& knownTitles = newTitles ? *newTitles : current.knownTitles;

    // Announced and republished only when it changed: an unchanged reload costs no rebuild downstream.
    if (auto sorted = SessionsRules::sorted(std::move(listed.visible), order); sorted != sessions_) {
        willChange();
        sessions_ = std::move(sorted);
    }
    // Replaced without an announcement, so a change to this set alone does not reach listeners.
    presentWithoutRow_ = std::move(listed.withoutRow);
    if (auto rows = rowsFor(order, endingsById, knownTitles); rows != rows_) {
        // When both lists change this is the second announcement, and at this point `sessions_` is
        // already new while `rows_` is still old.
        willChange();
        rows_ = std::move(rows);
    }

    if (marks.flagged || marks.seen || newOrder || newTitles || incinerated != current.incinerated) {
        // The moves below empty the values that `flagged`, `order` and `knownTitles` may refer to,
        // so those names must not be read from here on.
        SessionsState next;
        next.flagged = marks.flagged ? std::move(*marks.flagged) : current.flagged;
        next.seen = marks.seen ? std::move(*marks.seen) : current.seen;
        next.order = newOrder ? std::move(*newOrder) : current.order;
        next.knownTitles = newTitles ? std::move(*newTitles) : current.knownTitles;
        next.incinerated = std::move(incinerated);
        save(std::move(next));
    }
    // Comes last, when the lists are published and the state is saved.
    if (!reopenNow.empty()) terminal_.resume(reopenNow);
}

std::vector<Resumable> Sessions::reopenGone(const std::unordered_set<std::string>& withFiles,
                                            const std::unordered_map<std::string, Ending>& endings) {
    const double now = clock_.now();
    // Exactly at the limit a close still counts as under way, in line with `closing`. With a limit
    // of 10, a close begun at 100 holds at 110 and has lapsed at 111.
    auto lapsed = [&](const auto& entry) { return now - entry.second > Config::Undo::closeUnderWay; };
    // A session without a live file has ended (hidden ones too): its close is over.
    std::erase_if(closingSince_,
                  [&](const auto& entry) { return lapsed(entry) || !withFiles.count(entry.first); });
    std::erase_if(reopenWhenGone_, lapsed);

    std::vector<Resumable> out;
    for (auto it = reopenWhenGone_.begin(); it != reopenWhenGone_.end();) {
        const std::string id = it->first;
        // Any file counts, hidden and unreadable ones too: while it is there the session has not
        // ended, and the mark waits for a later reload.
        if (withFiles.count(id)) {
            ++it;
            continue;
        }
        auto ending = endings.find(id);
        std::vector<Ending> asked;
        if (ending == endings.end()) asked = source_.endings({id});  // ended, but not a row of the list
        // `asked` is declared outside the branch because this pointer may lead into it and is used
        // further down.
        const Ending* found = ending != endings.end() ? &ending->second : asked.empty() ? nullptr : &asked.front();
        if (!found) {
            ++it;  // neither live nor ended yet: wait
            continue;
        }
        // The two empty fields are the prompt and `from`, which only `start` fills.
        out.push_back(Resumable{found->cwd.value_or(homeFolder()), id, found->agent, {}, {}});
        // The id passes from waiting to reopening, so `reopen` will not ask for it a second time
        // within the lapse.
        reopening_[id] = now;
        it = reopenWhenGone_.erase(it);
    }
    return out;
}

bool Sessions::closing(const std::string& id) const {
    auto it = closingSince_.find(id);
    // The time is tested here as well, since a lapsed entry stays in the map until a reload clears
    // it.
    return it != closingSince_.end() && clock_.now() - it->second <= Config::Undo::closeUnderWay;
}

bool Sessions::reopenWhenGone(const std::string& id) {
    if (!closing(id)) return false;
    // Marking again starts the time anew. The mark runs on its own time, so it can outlast the
    // entry of the close.
    reopenWhenGone_[id] = clock_.now();
    return true;
}

// The system can give a pid to another process once its owner is gone, so a running pid alone
// proves little. The start time settles it: the first sighting is checked against the file's stamp
// and recorded, and later ones are compared with that record.
ProcessProbe::Liveness Sessions::ownsProcess(const std::string& id, std::int32_t pid) {
    using Liveness = ProcessProbe::Liveness;
    const Liveness liveness = probe_.liveness(pid);
    if (liveness != Liveness::alive) return liveness;
    const std::optional<ProcessStart> start = probe_.startOf(pid);
    if (!start) return Liveness::alive;  // nothing more to tell the process by
    // A record with a different pid does not count: the id is then judged as if first seen, and
    // its record is replaced.
    if (auto known = processes_.find(id); known != processes_.end() && known->second.pid == pid)
        return known->second.started == start->token ? Liveness::alive : Liveness::gone;
    // First seen alive: the session's process started before its file was last written.
    if (auto stamp = stamps_.find(id);
        stamp != stamps_.end() && start->at > stamp->second.modified() + Config::Sessions::pidStartSlack)
        return Liveness::gone;
    // Without a stamp the time check is passed over. With a file written at 1000 and a slack of 5,
    // a start at 1003 gets here, while one at 1006 has been answered as gone.
    processes_[id] = Process{pid, start->token};
    return Liveness::alive;
}

// Leaves the lists and the saved state alone but refreshes `stamps_` and `processes_`, on which
// `terminate` and `settle` rely afterwards.
Sweep Sessions::sweep() {
    Sweep out;
    out.at = clock_.now();
    SessionListing listing = source_.sweepListing();
    // An incomplete listing yields no verdicts, and the stamps and processes of the sweep before
    // stay as they were.
    if (!listing.complete) return out;
    out.files = std::move(listing.sessions);

    // The ids point into `out.files`, which outlives every use below. The stamps and the
    // processes of ids still listed keep their entries, so an unchanged folder allocates none.
    std::unordered_set<std::string_view> listed;
    listed.reserve(out.files.size());
    std::vector<bool> repeated(out.files.size());  // a repeated id keeps its first stamp
    for (std::size_t i = 0; i < out.files.size(); ++i) repeated[i] = !listed.insert(out.files[i].id()).second;
    const auto unlisted = [&](const auto& entry) { return !listed.count(entry.first); };
    std::erase_if(processes_, unlisted);
    // Stamps belong to files by position alone, so they can be paired only when the counts agree.
    if (listing.stamps.size() == out.files.size()) {
        std::erase_if(stamps_, unlisted);
        for (std::size_t i = 0; i < out.files.size(); ++i)
            if (!repeated[i]) stamps_.insert_or_assign(out.files[i].id(), listing.stamps[i]);
    } else {
        // With no stamps, `settle` passes on no expected version and `ownsProcess` skips its time
        // check until a later sweep fills them again.
        stamps_.clear();
    }

    out.replaced = SessionsRules::replacements(out.files);

    // One view of the processes for the whole sweep, dropped however the sweep ends.
    struct SweepBounds {
        ProcessProbe& probe;
        explicit SweepBounds(ProcessProbe& p) : probe(p) { probe.beginSweep(); }
        ~SweepBounds() { probe.endSweep(); }
    } bounds{probe_};
    for (const auto& f : out.files) {
        const auto pid = f.processId();
        // A record without a usable pid counts as alive: there is no process whose end could be
        // seen, so the verdict has to rest on the other signs.
        const ProcessProbe::Liveness liveness = pid ? ownsProcess(f.id(), *pid) : ProcessProbe::Liveness::alive;
        // Whether the process runs cannot be told now: the session stays as it is until a sweep can.
        if (liveness == ProcessProbe::Liveness::unknown) continue;
        const bool alive = liveness == ProcessProbe::Liveness::alive;
        const std::string* tab = tabTitle(f.tty);
        // False both for a tab whose title is not idle and for a tty that no scan has reported.
        const bool tabIdle = tab && SessionsRules::isIdle(*tab);
        // The tests run from cheap to costly, so the probe looks for a background shell only when
        // the state is "shell" and the session counts as alive.
        const bool shell = f.state == "shell" && alive && probe_.hasBackgroundShell(pid.value_or(0));
        const bool moved = SessionsRules::awaitingPermission(f) && f.transcript &&
                           probe_.transcriptMoved(*f.transcript, f.since);
        switch (SessionsRules::verdict(f, alive, tabIdle, shell, moved, out.at, tabsScanned_)) {
            case Verdict::keep: break;
            case Verdict::archive: out.gone.push_back(f.id()); break;
            case Verdict::settle: out.quiet.push_back(f.id()); break;
            case Verdict::discard: out.abandoned.push_back(f.id()); break;
            case Verdict::answered: out.answered.push_back(f.id()); break;
        }
    }
    return out;
}

// --- Actions ---

void Sessions::applyTabs(const std::vector<Tab>& tabs, const std::string& front, bool terminalFrontmost) {
    tabs_.clear();
    // If two tabs report the same tty, the title of the first is kept.
    for (const auto& t : tabs) tabs_.try_emplace(t.tty, t.title);
    front_ = front;
    // A flag set on the session in front is spared only while its tab stays in front. Once another
    // tab takes over, the id leaves this set, and coming back to the tab clears the flag.
    std::erase_if(markedInFront_, [&](const std::string& id) {
        return std::none_of(sessions_.begin(), sessions_.end(),
                            [&](const Session& s) { return s.id() == id && sameTab(s.tty, front_); });
    });
    // When the terminal is not the frontmost application, `front_` is still recorded, but nothing
    // counts as seen and no flag is cleared.
    if (terminalFrontmost) {
        auto it = std::find_if(sessions_.begin(), sessions_.end(),
                               [&](const Session& s) { return sameTab(s.tty, front_); });
        if (it != sessions_.end()) {
            const Session inFront = *it;  // the reloads below republish the list
            markSeen(inFront);
            if (!markedInFront_.count(inFront.id()) && state_.flagged.count(inFront.id())) {
                SessionsState next = state_;
                next.flagged.erase(inFront.id());
                save(std::move(next));
                reload();
            }
        }
    }
    // Needed even when nothing was marked, because new tab titles reach the sessions only through
    // a reload.
    reload();
}

void Sessions::focus(const Session& session) {
    if (session.agent() == Agent::codexApp) {
        // A Codex-app chat has no tab to bring forward, so it is opened by resuming it, whatever
        // its tty says.
        terminal_.resume({Resumable{session.cwd.value_or(homeFolder()), session.id(), Agent::codexApp, {}, {}}});
    } else if (!session.tty || session.tty->empty()) {
        // Leaves before the marks are touched: a session that could not be shown stays unread and
        // flagged.
        return;
    } else {
        terminal_.focus(*session.tty, session.terminal);
    }
    markSeen(session);
    if (state_.flagged.count(session.id())) {
        SessionsState next = state_;
        next.flagged.erase(session.id());
        save(std::move(next));
        reload();
    }
}

void Sessions::markSeen(const Session& session) {
    if (!SessionsRules::turnEnded(session)) return;
    auto it = state_.seen.find(session.id());
    // The mark stores the `since` it was made for, not a plain yes. With 500 stored, a session
    // still at 500 changes nothing, while one at 620 is marked anew.
    if (it != state_.seen.end() && it->second == session.since) return;
    SessionsState next = state_;
    next.seen[session.id()] = session.since;
    save(std::move(next));
    reload();
}

void Sessions::toggleFlag(const Session& session) {
    SessionsState next = state_;
    if (next.flagged.count(session.id())) {
        next.flagged.erase(session.id());
    } else {
        next.flagged.insert(session.id());
        // Without this note the next `applyTabs` with the terminal frontmost would clear the flag
        // just set.
        if (sameTab(session.tty, front_)) markedInFront_.insert(session.id());
    }
    save(std::move(next));
    reload();
}

void Sessions::move(const std::string& id, const std::string& target, bool after) {
    auto order = SessionsRules::move(state_.order, id, target, after);
    // A move that leaves the order as it was ends here, without a save or a reload.
    if (order == state_.order) return;
    SessionsState next = state_;
    next.order = std::move(order);
    save(std::move(next));
    reload();
}

void Sessions::adopt(const std::string& id) {
    if (has(id)) return;
    SessionsState next = state_;
    // The id joins at the end. It gets a row only if the reload finds a visible file or an ending
    // for it.
    next.order.push_back(id);
    save(std::move(next));
    reload();
}

void Sessions::incinerate(const std::string& id) {
    SessionsState next = state_;
    next.incinerated.insert(id);
    // `has` answers false as soon as this is saved. There is no reload here, so the published rows
    // keep the entry until the next one.
    std::erase(next.order, id);
    save(std::move(next));
}

void Sessions::unincinerate(const std::string& id) {
    SessionsState next = state_;
    next.incinerated.erase(id);
    // The former place was lost when the id was incinerated, so it returns at the end. The mark
    // has to be gone before the reload, which would otherwise leave the session out again.
    if (!has(id)) next.order.push_back(id);
    save(std::move(next));
    reload();
}

bool Sessions::reopenUnderWay(const std::string& id) const {
    auto it = reopening_.find(id);
    // At exactly the lapse a reopen is over, matching the test by which `reload` drops the entry.
    return it != reopening_.end() && clock_.now() - it->second < Config::Sessions::reopenLapse;
}

void Sessions::reopen(const std::vector<Dormant>& dormant) {
    std::vector<Resumable> asked;
    const double now = clock_.now();
    for (const auto& d : dormant) {
        // A reopen under way is not asked again; one that has lapsed may be.
        if (reopenUnderWay(d.id)) continue;
        // Marked inside the loop, so an id given twice is asked for once.
        reopening_[d.id] = now;
        asked.push_back(Resumable{d.cwd.value_or(homeFolder()), d.id, d.agent, {}, {}});
    }
    if (asked.empty()) return;
    terminal_.resume(asked);
    // Rebuilds the rows so that they show the reopening under way.
    reload();
}

// Unlike `reopen`, this leaves no entry in `reopening_`, so no row shows as reopening and a repeat
// is not held back.
void Sessions::resume(const Resumable& session) { terminal_.resume({session}); }

void Sessions::start(const std::string& id, const std::string& cwd, Agent agent,
                     const std::optional<std::string>& prompt, const std::optional<std::string>& from) {
    terminal_.start(Resumable{cwd, id, agent, prompt, from});
}

void Sessions::terminate(const Session& session) {
    const auto pid = session.processId();
    if (!pid) return;
    // A pid that is no longer the session's process gets no signal.
    if (ownsProcess(session.id(), *pid) != ProcessProbe::Liveness::alive) return;
    // Reached only for a process known to be alive and the session's own; one whose state cannot
    // be told is left alone too. This entry is what lets `closing` and `reopenWhenGone` answer for
    // the id.
    closingSince_[session.id()] = clock_.now();
    terminal_.close(*pid, session.tty.value_or(""), session.terminal);
}

void Sessions::archive(const std::string& id, double at) { source_.archive(id, at); }

void Sessions::settle(const std::string& id, double at, const std::string& state) {
    // Only the file the sweep judged: a hook write since then is newer than the verdict.
    std::optional<SessionStamp> expected;
    // An id the last sweep left without a stamp goes on with `expected` empty.
    if (auto it = stamps_.find(id); it != stamps_.end()) expected = it->second;
    (void)source_.settle(id, at, state, expected);
}

void Sessions::discard(const std::string& id) { source_.discard(id); }

}  // namespace brindlecove
