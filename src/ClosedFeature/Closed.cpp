#include "ClosedFeature/Closed.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "Kernel/Config.h"
#include "Kernel/SortedDifferences.h"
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
    reload(false);
}

void Closed::reloadAfresh() {
    reload(true);
}

namespace {

bool shownBefore(const Closed::Shown& a, const Closed::Shown& b) noexcept {
    return ClosedRules::listedBefore(*a, *b);
}

std::string_view keyOf(const std::string& s) noexcept {
    return s;
}
std::string_view keyOf(std::string_view s) noexcept {
    return s;
}
template <class V>
std::string_view keyOf(const std::pair<const std::string, V>& p) noexcept {
    return p.first;
}
bool sameValue(const std::string&, std::string_view) noexcept {
    return true;
}
bool sameValue(const std::string&, const std::string&) noexcept {
    return true;
}
template <class V>
bool sameValue(const std::pair<const std::string, V>& a, const std::pair<const std::string, V>& b) {
    return a.second == b.second;
}

// Adds to `ids` every key in only one of two ranges sorted by key, or whose values differ;
// answers whether there was any.
template <class A, class B>
bool differences(const A& before, const B& now, std::vector<std::string>& ids) {
    auto key = [](const auto& entry) { return keyOf(entry); };
    return addDifferences(before, now, key, key, [](const auto& a, const auto& b) { return sameValue(a, b); }, ids);
}

}  // namespace

namespace {

// Whether `ids` holds the ids of `records`, in their order.
template <class Records, class Id>
bool sameIds(const std::vector<std::string>& ids, const Records& records, Id id) {
    return ids.size() == records.size() &&
           std::equal(ids.begin(), ids.end(), records.begin(), [&](const std::string& a, const auto& r) { return a == id(r); });
}

// Makes `sorted` the distinct ids of `records` in byte order, adding to `ids` each one that came
// or went, and `inOrder` the ids in their order. Where they are the same in the same order,
// nothing is sorted or compared again.
template <class Records, class Id>
void keepIds(const Records& records, Id id, std::vector<std::string>& inOrder, std::vector<std::string>& sorted,
             std::vector<std::string>& ids) {
    if (sameIds(inOrder, records, id)) return;
    std::vector<std::string_view> now;
    now.reserve(records.size());
    for (const auto& r : records) now.push_back(id(r));
    inOrder.assign(now.begin(), now.end());
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());
    if (differences(sorted, now, ids)) sorted.assign(now.begin(), now.end());
}

}  // namespace

const std::vector<std::string>& Closed::liveNow(std::vector<std::string>& ids) {
    keepIds(sessions_.sessions(), [](const Session& s) -> const std::string& { return s.session_id; },
            judged_.liveInOrder, judged_.live, ids);
    return judged_.live;
}

void Closed::factsChanged(std::vector<std::string>& ids) {
    keepIds(sessions_.state().order, [](const std::string& id) -> const std::string& { return id; },
            judged_.listedInOrder, judged_.listed, ids);
    if (differences(judged_.projects, heldByProjects_, ids)) judged_.projects = heldByProjects_;
    bool marks = differences(judged_.marks.saved, state_.saved, ids);
    marks = differences(judged_.marks.discarded, state_.discarded, ids) || marks;
    marks = differences(judged_.marks.hidden, state_.hidden, ids) || marks;
    if (marks) judged_.marks = state_;
    if (differences(judged_.names, names_.all(), ids)) judged_.names = names_.all();
    if (differences(judged_.known, sessions_.state().knownTitles, ids)) judged_.known = sessions_.state().knownTitles;
    judged_.valid = true;
}

Ended& Closed::writable(Entry& entry) {
    if (entry.shown.use_count() > 1) entry.shown = std::make_shared<Ended>(*entry.shown);
    return *entry.shown;
}

void Closed::place(List& list, const std::string& id, const std::optional<double>* was, const Shown& now) {
    if (was) {
        Ended probe;
        probe.session_id = id;
        probe.ended = *was;
        auto at = std::lower_bound(list.begin(), list.end(), probe,
                                   [](const Shown& e, const Ended& p) { return ClosedRules::listedBefore(*e, p); });
        if (at != list.end() && (*at)->id() == id) list.erase(at);
    }
    if (now) list.insert(std::upper_bound(list.begin(), list.end(), now, shownBefore), now);
}

void Closed::reload(bool afresh) {
    HistoryChanges changes = source_.changes(afresh);
    // A history folder that could not be listed says nothing about any entry: keep the lists.
    if (!changes.complete) return;
    if (afresh) entries_.clear();

    // What each changed id was listed as before this reload.
    struct Was {
        bool listed = false, visible = false;
        std::optional<double> at;
    };
    // With nothing listed before (the first reload, or one from scratch) every entry is new: the
    // lists are made anew and no entry's earlier listing is kept.
    const bool everything = entries_.empty();
    std::unordered_map<std::string, Was> touched;
    auto touch = [&](const std::string& id, const Entry& e) {
        if (!everything) touched.try_emplace(id, Was{e.listed, e.visible, e.listedAt});
    };
    auto takeRecord = [&](std::shared_ptr<Ended> record) {
        auto [it, added] = entries_.try_emplace(record->id());
        Entry& e = it->second;
        if (!added && e.shown->sameFile(*record)) return;
        touch(it->first, e);
        // The file's fields are the new record's (ours now); the title is made again below.
        if (!added) {
            record->title = e.shown->title;
            record->saved = e.shown->saved;
        }
        e.shown = std::move(record);
        e.titled = false;
    };
    if (changes.whole) {
        if (entries_.empty()) entries_.reserve(changes.records.size());
        // The ids are the records' own, which outlive this.
        std::unordered_set<std::string_view> present;
        if (!entries_.empty()) {
            present.reserve(changes.records.size());
            for (const auto& r : changes.records) present.insert(r->id());
        }
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (present.count(it->first)) {
                ++it;
                continue;
            }
            touch(it->first, it->second);
            it = entries_.erase(it);
        }
        for (auto& r : changes.records) takeRecord(std::move(r));
        changes.records.clear();
    } else {
        for (const std::string& id : changes.gone) {
            auto it = entries_.find(id);
            if (it == entries_.end()) continue;
            touch(id, it->second);
            entries_.erase(it);
        }
        for (auto& r : changes.records) takeRecord(std::move(r));
        changes.records.clear();
    }

    // The ids whose facts changed since the last judging (below), the live ones first.
    std::vector<std::string> again;
    const bool judgedBefore = judged_.valid && !everything;
    const std::vector<std::string>& live = liveNow(again);
    auto isLive = [&](const std::string& id) { return std::binary_search(live.begin(), live.end(), id); };

    // A reopened session that is live again has come back: its entry goes (the retention
    // rules delete its file) and with it the saved mark, as taking it off the list would have.
    // One that has not come back within the lapse is an ordinary entry again.
    const double now = clock_.now();
    std::vector<std::string> cameBack;
    for (auto it = reopening_.begin(); it != reopening_.end();) {
        if (isLive(it->first)) {
            cameBack.push_back(it->first);
            it = reopening_.erase(it);
        } else if (now - it->second >= Config::Sessions::reopenLapse) {
            it = reopening_.erase(it);
        } else {
            ++it;
        }
    }
    if (!cameBack.empty()) {
        ClosedState marks = state_;
        for (const std::string& id : cameBack) marks.saved.erase(id);
        save(std::move(marks));
    }

    // The records judged again: those whose file changed, and those whose facts (marks,
    // liveness, holding, names and remembered titles, which change without their files) changed
    // since the last judging; all of them where there is no last judging to go by. The ones whose
    // outcome changed are placed again.
    again.reserve(again.size() + touched.size());
    for (const auto& [id, was] : touched) again.push_back(id);
    factsChanged(again);
    const bool all = !judgedBefore || again.size() > entries_.size() / 4;
    if (!all) {
        std::sort(again.begin(), again.end());
        again.erase(std::unique(again.begin(), again.end()), again.end());
    }
    // What the judging does to the marks, in the order it decides it: applied once all are judged.
    enum class Remark { undiscard, unhide, hide };
    std::vector<std::pair<std::string, Remark>> remarks;
    std::vector<std::string> toDelete;
    auto judgeOne = [&](const std::string& id, Entry& e) {
        const ClosedRules::Judged judged = ClosedRules::judge(*e.shown, isLive(id), held(id), state_);
        if (judged.dropDiscard) remarks.emplace_back(id, Remark::undiscard);
        if (judged.dropHidden) remarks.emplace_back(id, Remark::unhide);
        if (judged.deleted()) {
            toDelete.push_back(id);
            return;
        }
        const bool listed = judged.kept();
        const bool visible = listed && !judged.hidden;
        if (judged.hidden) remarks.emplace_back(id, Remark::hide);
        bool changed = listed != e.listed || visible != e.visible || (listed && judged.saved != e.shown->saved);
        if (listed) {
            const std::string* name = names_.nameOf(id);
            const std::string* known = sessions_.knownTitleOf(id);
            auto same = [](const SharedText& had, const std::string* now) {
                return had ? now && *had == *now : !now;
            };
            if (!e.titled || !same(e.name, name) || !same(e.known, known)) {
                auto held = [](const std::string* text) { return text ? SharedText(*text) : SharedText(); };
                e.name = held(name);
                e.known = held(known);
                std::string title = e.name ? *e.name
                                           : NamesRules::endedTitle(e.known.get(), e.shown->label.get(),
                                                                    e.shown->cwd.get());
                changed = changed || !e.titled || title != e.shown->title;
                if (title != e.shown->title) writable(e).title = std::move(title);
                e.titled = true;
            }
        }
        if (changed) touch(id, e);
        e.listed = listed;
        e.visible = visible;
        if (e.shown->saved != judged.saved) writable(e).saved = judged.saved;
    };
    if (all) {
        for (auto& [id, e] : entries_) judgeOne(id, e);
    } else {
        for (const std::string& id : again)
            if (auto it = entries_.find(id); it != entries_.end()) judgeOne(it->first, it->second);
    }
    // In id order: the order of the deletions says nothing, but it is the same every time.
    std::sort(toDelete.begin(), toDelete.end());
    for (const std::string& id : toDelete) {
        source_.remove(id);
        auto it = entries_.find(id);
        touch(id, it->second);
        entries_.erase(it);
    }

    // A change of a few entries moves those entries; many, or a reload from scratch, lists anew.
    constexpr std::size_t kFewChanges = 64;
    bool endedChanged = afresh, visibleChanged = afresh;
    if (everything) {
        for (const auto& [id, e] : entries_) {
            endedChanged = endedChanged || e.listed;
            visibleChanged = visibleChanged || e.visible;
        }
    }
    for (const auto& [id, was] : touched) {
        auto it = entries_.find(id);
        const Entry* e = it == entries_.end() ? nullptr : &it->second;
        endedChanged = endedChanged || was.listed || (e && e->listed);
        visibleChanged = visibleChanged || was.visible || (e && e->visible);
    }
    if (everything || touched.size() > kFewChanges) {
        List ended, visible;
        ended.reserve(entries_.size());
        for (const auto& [id, e] : entries_)
            if (e.listed) ended.push_back(e.shown);
        std::sort(ended.begin(), ended.end(), shownBefore);
        visible.reserve(ended.size());
        for (const Shown& e : ended)
            if (entries_.at(e->id()).visible) visible.push_back(e);
        if (endedChanged) {
            willChange();
            ended_ = std::move(ended);
        }
        if (visibleChanged) {
            willChange();
            visible_ = std::move(visible);
        }
    } else {
        // In place: the few entries that changed move, nothing else is copied.
        auto moveEach = [&](List& list, bool visibleList) {
            for (const auto& [id, was] : touched) {
                auto it = entries_.find(id);
                const Entry* e = it == entries_.end() ? nullptr : &it->second;
                const bool wasIn = visibleList ? was.visible : was.listed;
                const bool isIn = e && (visibleList ? e->visible : e->listed);
                place(list, id, wasIn ? &was.at : nullptr, isIn ? Shown(e->shown) : Shown());
            }
        };
        if (endedChanged) {
            willChange();
            moveEach(ended_, false);
        }
        if (visibleChanged) {
            willChange();
            moveEach(visible_, true);
        }
    }
    auto listUnder = [](Entry& e) { e.listedAt = e.listed ? e.shown->ended : std::nullopt; };
    if (everything) {
        for (auto& [id, e] : entries_) listUnder(e);
    }
    for (const auto& [id, was] : touched) {
        auto it = entries_.find(id);
        if (it != entries_.end()) listUnder(it->second);
    }

    if (!remarks.empty()) {
        ClosedState marks = state_;
        for (const auto& [id, remark] : remarks) {
            switch (remark) {
                case Remark::undiscard: marks.discarded.erase(id); break;
                case Remark::unhide: marks.hidden.erase(id); break;
                case Remark::hide: marks.hidden.insert(id); break;
            }
        }
        save(std::move(marks));
    }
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
