#include "ClosedFeature/Closed.h"

#include "NamesFeature/NamesRules.h"

namespace brindlecove {

Closed::Closed(HistorySource& source, ClosedStateStore& store, Reopener& reopener, Sessions& sessions,
               Names& names, std::string home)
    : state_(store.load()),
      source_(source),
      store_(store),
      reopener_(reopener),
      sessions_(sessions),
      names_(names),
      home_(std::move(home)) {}

bool Closed::held(const std::string& id) const {
    return heldByProjects_.count(id) > 0 || sessions_.has(id);
}

void Closed::hold(Ids ids) {
    heldByProjects_ = std::move(ids);
}

void Closed::reload() {
    std::vector<Ended> records = source_.list();
    Ids live;
    for (const Session& s : sessions_.sessions()) live.insert(s.session_id);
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

void Closed::reopen(const std::vector<Ended>& given) {
    // A copy: the reloads below republish `ended`, which the caller may have handed in.
    const std::vector<Ended> entries = given;
    std::vector<Resumable> resumables;
    resumables.reserve(entries.size());
    for (const Ended& e : entries) resumables.emplace_back(e.cwd.value_or(home_), e.id(), e.agent());
    reopener_.resume(resumables);
    for (const Ended& e : entries) takeOff(e);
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
