/*
 * Decides, from records and saved state alone, how sessions are listed and marked and what a sweep
 * does with a file; times, process facts and titles come in as arguments. `verdict` classes one
 * file and `replacements` pairs files that hand over, while `order` yields the id list that
 * `sorted` then arranges the records by. No state lasts between calls: results are returned as new
 * values, and storing or acting on them is left to the caller.
 */
#include "SessionsFeature/SessionsRules.h"

#include <string_view>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "Kernel/Config.h"

namespace brindlecove {

namespace {

// Whether the first Unicode scalar is a letter, mark or number.
bool beginsAlphanumeric(std::string_view text) {
    int32_t i = 0;
    UChar32 c = 0;
    // U8_NEXT reads a byte before it looks at the length, so the text must not be empty;
    // `stripGlyph` tests that first. Ill-formed UTF-8 gives a negative scalar, which counts as not
    // alphanumeric.
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    if (c < 0) return false;
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

}  // namespace

std::string SessionsRules::stripGlyph(const std::string& title) {
    if (title.empty() || beginsAlphanumeric(title)) return title;
    auto space = title.find(' ');
    if (space == std::string::npos) return title;
    return title.substr(space + 1);
}

bool SessionsRules::isIdle(std::string_view tabTitle) { return tabTitle.starts_with(idleGlyph); }

// A "shell" turn counts as ended while its background command may still run, so it can be unread
// before `verdict` settles it.
bool SessionsRules::turnEnded(const Session& s) { return s.state == "done" || s.state == "shell"; }

bool SessionsRules::awaitingPermission(const Session& s) {
    return s.state == "waiting" && s.detail && *s.detail == "permission";
}

bool SessionsRules::unread(const Session& s, const std::map<std::string, double>& seen) {
    if (!turnEnded(s)) return false;
    auto it = seen.find(s.id());
    // The mark holds the `since` of the turn that was seen, so a later turn is unread again: a
    // mark of 100 covers `since` 100 but not 160.
    return it == seen.end() || it->second != s.since;
}

SessionsRules::Marks SessionsRules::tidy(const SessionsState& state, const std::vector<Session>& live,
                                         const std::set<std::string>& present) {
    // Both sets hold views, so the ids in `present` and `live` must stay put until the marks are
    // built.
    std::unordered_set<std::string_view> liveIds(present.begin(), present.end()), workingIds;
    for (const auto& s : live) {
        liveIds.insert(s.id());
        if (s.state == "working") workingIds.insert(s.id());
    }
    // Work outweighs presence: a working session loses its flag even if its id is also in
    // `present`, while its seen mark stays.
    auto flagStays = [&](const std::string& id) { return !workingIds.count(id) && liveIds.count(id); };
    auto seenStays = [&](const auto& entry) { return liveIds.count(entry.first) > 0; };
    Marks out;
    if (!std::all_of(state.flagged.begin(), state.flagged.end(), flagStays)) {
        out.flagged.emplace();
        std::copy_if(state.flagged.begin(), state.flagged.end(), std::inserter(*out.flagged, out.flagged->end()),
                     flagStays);
    }
    if (!std::all_of(state.seen.begin(), state.seen.end(), seenStays)) {
        out.seen.emplace();
        std::copy_if(state.seen.begin(), state.seen.end(), std::inserter(*out.seen, out.seen->end()), seenStays);
    }
    return out;
}

std::vector<Replacement> SessionsRules::replacements(const std::vector<Session>& files) {
    const auto namesAnother = [](const Session& f) { return f.replaces && *f.replaces != f.id(); };
    if (std::none_of(files.begin(), files.end(), namesAnother)) return {};
    // Views into `files`' ids and names: nothing here outlives them.
    std::unordered_set<std::string_view> listed;
    listed.reserve(files.size());
    for (const auto& f : files) listed.insert(f.id());
    // With a repeated id the first link is kept, and the loop below passes over a record that
    // names something else.
    std::unordered_map<std::string_view, std::string_view> names;  // listed id -> the other listed id it names
    for (const auto& f : files)
        if (namesAnother(f) && listed.count(*f.replaces)) names.try_emplace(f.id(), *f.replaces);
    // Following the names from `start` leads back to `to`; never more steps than there are links.
    auto leadsBack = [&](std::string_view start, std::string_view to) {
        std::string_view at = start;
        // The step limit is needed because a chain may run into a loop that `to` is not part of.
        // With c naming a, a naming b and b naming a, the walk from a never meets c; it stops
        // after four looks, and c still replaces a, while a and b cancel out.
        for (std::size_t steps = 0; steps <= names.size(); ++steps) {
            if (at == to) return true;
            auto next = names.find(at);
            if (next == names.end()) return false;
            at = next->second;
        }
        return false;
    };
    std::vector<Replacement> out;
    for (const auto& f : files) {
        auto edge = names.find(f.id());
        if (edge == names.end() || !f.replaces || *f.replaces != edge->second) continue;
        if (leadsBack(edge->second, f.id())) continue;
        out.push_back({std::string(edge->second), f.id()});
    }
    return out;
}

std::vector<std::string> SessionsRules::order(const std::vector<std::string>& saved, const std::vector<Session>& live,
                                              const std::set<std::string>& keep) {
    std::unordered_set<std::string> present(keep.begin(), keep.end());
    for (const auto& s : live) present.insert(s.id());
    std::vector<std::string> out;
    out.reserve(saved.size() + live.size());
    for (const auto& id : saved) {
        if (present.count(id)) out.push_back(id);
    }
    // Saved [a, b, c] with a kept and c, d, e live gives [a, c], then the newcomers: e started at
    // 40 goes before d started at 50. Equal start times keep listing order.
    std::unordered_set<std::string> known(saved.begin(), saved.end());
    std::vector<const Session*> newcomers;
    for (const auto& s : live) {
        if (!known.count(s.id())) newcomers.push_back(&s);
    }
    std::stable_sort(newcomers.begin(), newcomers.end(),
                     [](const Session* a, const Session* b) { return a->started < b->started; });
    for (const auto* s : newcomers) out.push_back(s->id());
    return out;
}

std::map<std::string, std::string> SessionsRules::remember(
    std::map<std::string, std::string> known, const std::vector<std::pair<std::string, std::string>>& titles) {
    for (const auto& [id, title] : titles) {
        // An empty title never wipes a remembered one; among repeated ids the last non-empty title
        // wins.
        if (!title.empty()) known[id] = title;
    }
    return known;
}

std::vector<Session> SessionsRules::sorted(std::vector<Session> sessions, const std::vector<std::string>& order) {
    // Each session's place in the order (the first place of a repeated id; after all of them
    // for an id the order lacks), looked up once.
    std::unordered_map<std::string_view, std::size_t> position;
    position.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) position.emplace(order[i], i);
    // Ranks are taken before any record is moved, since they need its id. Order [b, a] with
    // sessions a, b gives ranks 1, 0, so the indices are sorted to 1, 0 and the records leave as
    // b, a.
    std::vector<std::size_t> rank(sessions.size());
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        auto it = position.find(sessions[i].id());
        rank[i] = it == position.end() ? order.size() : it->second;
    }
    if (std::is_sorted(rank.begin(), rank.end())) return sessions;
    std::vector<std::size_t> at(sessions.size());
    for (std::size_t i = 0; i < at.size(); ++i) at[i] = i;
    std::stable_sort(at.begin(), at.end(), [&](std::size_t a, std::size_t b) { return rank[a] < rank[b]; });
    std::vector<Session> out;
    out.reserve(sessions.size());
    for (std::size_t i : at) out.push_back(std::move(sessions[i]));
    return out;
}

bool SessionsRules::byRestart(const Ending& ending, double boot) {
    // An ending may be recorded after the boot, so `ended` has no upper limit; the last activity
    // must still precede the boot. With an unknown boot time of 0, activity at 0 or later gives
    // false.
    return ending.ended >= boot - Config::Sessions::restartWindow && ending.lastActivity() < boot;
}

std::vector<std::string> SessionsRules::move(const std::vector<std::string>& order, const std::string& id,
                                             const std::string& target, bool after) {
    if (id == target) return order;
    auto it = std::find(order.begin(), order.end(), id);
    if (it == order.end()) return order;
    std::vector<std::string> out = order;
    out.erase(out.begin() + (it - order.begin()));
    // The target is looked up after the removal because positions shift: moving a before c in [a,
    // b, c] searches [b, c] and gives [b, a, c]. A missing target sends the id to the end.
    auto at = std::find(out.begin(), out.end(), target);
    if (at == out.end()) {
        out.push_back(id);
    } else {
        out.insert(after ? at + 1 : at, id);
    }
    return out;
}

Verdict SessionsRules::verdict(const Session& s, bool alive, bool tabIdle, bool shell, bool moved, double now,
                               bool tabsScanned) {
    const double age = now - s.lastActivity();
    // Comes first, so a dead process outweighs staleness: an expired ambient session whose process
    // is gone is archived unless it was still starting. Without a process id, `alive` is ignored.
    if (s.processId() && !alive) return s.starting.value_or(false) ? Verdict::discard : Verdict::archive;
    if (s.ambient() && age > Config::Sessions::ambientExpiry) return Verdict::discard;
    if (s.state == "shell") {
        // Where no tab titles ever arrive, the background-shell probe alone tells that the
        // command has ended; it needs the session's process to ask about.
        if (!tabsScanned) return (s.processId() && !shell) ? Verdict::settle : Verdict::keep;
        // Both signs are required, as an idle title alone may hide a command still running in the
        // background.
        return (tabIdle && !shell) ? Verdict::settle : Verdict::keep;
    }
    if (awaitingPermission(s) && moved) return Verdict::answered;
    // Within the grace time an idle title is not believed, so a session active a moment ago is
    // kept.
    if (s.state == "working" && tabIdle && age > Config::Sessions::idleTitleGrace) return Verdict::settle;
    return Verdict::keep;
}

}  // namespace brindlecove
