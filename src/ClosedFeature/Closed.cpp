#include "ClosedFeature/Closed.h"

#include "Kernel/Config.h"
#include "NamesFeature/NamesRules.h"

namespace brindlecove {

Closed::Closed(HistorySource& source, ClosedStateStore& store, Reopener& reopener, Sessions& sessions,
               Names& names, std::string home, const Clock& clock)
    : state_(store.load()),
      source_(source),
      store_(store),
      reopener_(reopener),
      sessions_(sessions),
      names_(names),
      home_(std::move(home)),
      clock_(clock) {}

bool Closed::held(const std::string& id) const {
    return heldByProjects_.count(id) > 0 || sessions_.has(id);
}

void Closed::hold(Ids ids) {
    heldByProjects_ = std::move(ids);
}

void Closed::reload() {
    HistoryListing listing = source_.listing();
    // A history folder that could not be listed says nothing about any entry: keep the lists.
    if (!listing.complete) return;
    std::vector<Ended> records = std::move(listing.records);
    Ids live;
    for (const Session& s : sessions_.sessions()) live.insert(s.session_id);

    // A reopened session that is live again has come back: its entry goes (the retention
    // rules delete its file) and with it the saved mark, as taking it off the list would have.
    // One that has not come back within the lapse is an ordinary entry again.
    const double now = clock_.now();
    ClosedState marks = state_;
    for (auto it = reopening_.begin(); it != reopening_.end();) {
        if (live.count(it->first)) {
            marks.saved.erase(it->first);
            it = reopening_.erase(it);
        } else if (now - it->second >= Config::Sessions::reopenLapse) {
            it = reopening_.erase(it);
        } else {
            ++it;
        }
    }
    save(std::move(marks));

    Sieve sieve = ClosedRules::sieve(
        records, live, [this](const std::string& id) { return held(id); }, state_);

    for (const std::string& id : sieve.toDelete) source_.remove(id);

    auto ended = titled(std::move(sieve.ended));
    willChange();
    ended_ = std::move(ended);
    auto visible = titled(std::move(sieve.visible));
    willChange();
    visible_ = std::move(visible);

    save(std::move(sieve.state));
}

std::vector<Ended> Closed::titled(std::vector<Ended> entries) const {
    for (Ended& e : entries) {
        e.title = NamesRules::title(names_.name(e.id()),
                                    NamesRules::endedTitle(sessions_.knownTitle(e.id()), e.label, e.cwd));
    }
    return entries;
}

void Closed::takeOff(const Ended& entry) {
    const std::string id = entry.id();  // the entry may be one of our own, replaced by the reload
    auto marks = ClosedRules::forget(id, held(id), state_);
    if (marks.deleteFile) source_.remove(id);
    save(std::move(marks.state));
    reload();
}

void Closed::forget(const Ended& entry) {
    takeOff(entry);
}

bool Closed::reopening(const std::string& id) const {
    auto it = reopening_.find(id);
    return it != reopening_.end() && clock_.now() - it->second < Config::Sessions::reopenLapse;
}

void Closed::reopen(const std::vector<Ended>& given) {
    // A copy: the reload below republishes `ended`, which the caller may have handed in.
    const std::vector<Ended> entries = given;
    std::vector<Resumable> resumables;
    resumables.reserve(entries.size());
    for (const Ended& e : entries)
        if (!reopening(e.id())) resumables.emplace_back(e.cwd.value_or(home_), e.id(), e.agent());
    if (resumables.empty()) return;
    reopener_.resume(resumables);
    // The entries stay until their sessions are live again: should the terminal fail to open
    // one, it is still here to be tried again, not lost between the closed and the live list.
    const double now = clock_.now();
    for (const Resumable& r : resumables) reopening_[r.id] = now;
    reload();
}

void Closed::purge(const std::string& id) {
    source_.remove(id);
    save(ClosedRules::purged(id, state_));
}

void Closed::release(const std::string& id) {
    auto marks = ClosedRules::release(id, state_);
    if (marks.deleteFile) source_.remove(id);
    save(std::move(marks.state));
}

void Closed::markSaved(const std::string& id) {
    ClosedState next = state_;
    next.saved.insert(id);
    save(std::move(next));
}

void Closed::markDiscarded(const std::string& id) {
    ClosedState next = state_;
    next.discarded.insert(id);
    save(std::move(next));
}

void Closed::undiscard(const std::string& id) {
    ClosedState next = state_;
    next.discarded.erase(id);
    save(std::move(next));
}

void Closed::save(ClosedState next) {
    if (next == state_) return;
    state_ = std::move(next);
    store_.save(state_);
}

}  // namespace brindlecove
