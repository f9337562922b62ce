#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ClosedFeature/ClosedPorts.h"
#include "ClosedFeature/ClosedRules.h"
#include "ClosedFeature/ClosedState.h"
#include "ClosedFeature/Ended.h"
#include "Kernel/Clock.h"
#include "Kernel/Signal.h"
#include "NamesFeature/Names.h"
#include "SessionsFeature/Sessions.h"

namespace brindlecove {

// The observable model of ended sessions: the history files run through the
// retention sieve, titled, listed newest first, with the marks that decide
// what stays. Deletes exactly the history files the rules give up. Never
// reloads by itself. Main thread only; no locks.
class Closed {
public:
    using Ids = ClosedState::Ids;
    // One listed entry: the history record with its title and saved mark, shared by both lists
    // and by whoever holds on to a list; never changed once listed.
    using Shown = std::shared_ptr<const Ended>;
    using List = std::vector<Shown>;
    // A list's records in its order, to read them as `Ended`.
    // (A hand-made view: some compilers' standard ranges reject a transform over this list.)
    class Records {
    public:
        class iterator {
        public:
            explicit iterator(List::const_iterator at) : at_(at) {}
            const Ended& operator*() const { return **at_; }
            iterator& operator++() {
                ++at_;
                return *this;
            }
            bool operator==(const iterator&) const = default;

        private:
            List::const_iterator at_;
        };
        explicit Records(const List& list) : list_(list) {}
        iterator begin() const { return iterator(list_.begin()); }
        iterator end() const { return iterator(list_.end()); }

    private:
        const List& list_;
    };
    // Read it where `list` lives: a view of it, not a copy.
    static Records records(const List& list) { return Records(list); }

    // `home` is the working folder for resuming an entry that has none (the user's home folder);
    // `clock` times the reopens under way.
    Closed(HistorySource& source, ClosedStateStore& store, Reopener& reopener, Sessions& sessions,
           Names& names, std::string home, const Clock& clock);

    Closed(const Closed&) = delete;
    Closed& operator=(const Closed&) = delete;

    // Every kept entry, newest first, titled and with `saved` filled in (published; empty until the first
    // reload).
    const List& ended() const noexcept { return ended_; }
    // The entries of `ended` that are not hidden, same order (published).
    const List& visible() const noexcept { return visible_; }
    // The current marks (not published: saving alone announces nothing).
    const ClosedState& state() const noexcept { return state_; }
    // Every session some project has as a member.
    const Ids& heldByProjects() const noexcept { return heldByProjects_; }

    // Reads the history, runs the sieve, deletes what it gives up, titles and publishes; saves the marks.
    // Works by difference: only the history files that changed are read, every kept record is
    // judged again but copied, titled and placed only when its outcome changed, and nothing is
    // published when neither list changed.
    void reload();
    // The same from scratch: every history file read again, every record judged, titled and sorted.
    void reloadAfresh();
    // Replaces the set of sessions projects hold; does not reload.
    void hold(Ids ids);
    // Whether an entry is held: a project has it, or the session list still lists it.
    bool held(const std::string& id) const;

    // Resumes the entries in terminals (one call for all). Each entry stays listed, with its
    // saved mark, as reopening: the reload that finds its session live again deletes its file
    // and drops the mark. A reopen that has not come back within the lapse may be asked again;
    // one under way is not asked twice.
    void reopen(const std::vector<Ended>& entries);
    // Whether a reopen of the entry is under way.
    bool reopening(const std::string& id) const;
    // Deletes the entry's history file and all its marks; no reload.
    void purge(const std::string& id);
    // Unhides a hidden entry and deletes its history file; nothing for one that is not hidden; no reload.
    void release(const std::string& id);
    void markSaved(const std::string& id);
    void markDiscarded(const std::string& id);
    void undiscard(const std::string& id);

    // Announced before `ended` or `visible` is republished.
    WillChange willChange;

private:
    // Stores the marks when they differ from the current ones.
    void save(ClosedState next);
    void reload(bool afresh);

    // One history record as the last reload left it.
    struct Entry {
        // The record with its title and saved mark: the one the lists share. Changed in place
        // only while nothing else holds it, copied first otherwise.
        std::shared_ptr<Ended> shown;
        bool listed = false;   // in `ended`
        bool visible = false;  // in `visible`
        // The title's inputs when it was made.
        bool titled = false;
        SharedText name, known;
        // The time it is listed under (the record may have changed since).
        std::optional<double> listedAt;
    };
    // The entry's record, to change: its own, or a copy when a list (or anyone) still holds it.
    static Ended& writable(Entry& entry);
    // Takes the entry listed under `was` out of `list` (when it was there), and puts `now` in its place
    // in the listing order (when given).
    static void place(List& list, const std::string& id, const std::optional<double>* was, const Shown& now);

    // The facts the last judging of the entries read besides their records: an entry none of
    // whose facts (nor its record) changed since would be judged and titled the same, so it is
    // not judged again.
    struct Facts {
        bool valid = false;
        std::vector<std::string> live;    // the live sessions' ids, sorted
        std::vector<std::string> listed;  // the session list's ids, sorted
        // The same in their own order: while that is unchanged, so are the sorted ones.
        std::vector<std::string> liveInOrder, listedInOrder;
        Ids projects;  // held by projects
        ClosedState marks;
        std::map<std::string, std::string> names, known;  // custom names, remembered titles
    };
    // The live sessions' ids, sorted; adds those that came or went since the last call to `ids`.
    const std::vector<std::string>& liveNow(std::vector<std::string>& ids);
    // Adds the ids whose other facts differ between `judged_` and now to `ids`, and makes
    // `judged_` the facts of now.
    void factsChanged(std::vector<std::string>& ids);

    Facts judged_;
    std::unordered_map<std::string, Entry> entries_;
    List ended_;
    List visible_;
    // Entries being reopened, with the time the reopen was asked.
    std::map<std::string, double> reopening_;
    ClosedState state_;
    Ids heldByProjects_;

    HistorySource& source_;
    ClosedStateStore& store_;
    Reopener& reopener_;
    Sessions& sessions_;
    Names& names_;
    std::string home_;
    const Clock& clock_;
};

}  // namespace brindlecove
