// The read-only questions a snapshot answers.

#include <unicode/normlzr.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <algorithm>

#include "Core/CanonicalText.h"
#include "Core/Snapshot.h"

namespace brindlecove {
namespace {

// The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass as
// below 0x80.
bool asciiOnly(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// UTF-16 of a UTF-8 text; none when the text is not valid UTF-8.
std::optional<icu::UnicodeString> utf16(std::string_view s) {
    // ICU takes int32_t lengths. The bound keeps both the cast and the length + 1 below from
    // overflowing.
    if (s.size() > static_cast<std::size_t>(INT32_MAX / 2)) return std::nullopt;
    auto length = static_cast<int32_t>(s.size());
    icu::UnicodeString out;
    // UTF-16 never needs more units than UTF-8 has bytes: "é" is 2 bytes and 1 unit, an emoji of 4
    // bytes is 2 units. So length + 1 holds the text and a terminator.
    UChar* buffer = out.getBuffer(length + 1);
    if (!buffer) return std::nullopt;
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(buffer, length + 1, &written, s.data(), length, &status);
    // An open buffer must be released before the string can be used again, on failure too; then it
    // is left empty.
    out.releaseBuffer(U_SUCCESS(status) ? written : 0);
    if (U_FAILURE(status)) return std::nullopt;
    return out;
}

// Equal when letters match regardless of case and canonically equivalent
// sequences match; nothing is trimmed. Texts that are not valid UTF-8 match
// only byte for byte.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    // Comes before the conversion because two texts that are not valid UTF-8 can match only here.
    if (a == b) return true;
    // Both must be ASCII for the short way. With one side outside ASCII a match is still possible:
    // the Kelvin sign U+212A equals "k" once case is ignored, though their byte lengths differ.
    if (asciiOnly(a) && asciiOnly(b)) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return lowerAscii(x) == lowerAscii(y);
               });
    }
    auto ua = utf16(a);
    auto ub = utf16(b);
    if (!ua || !ub) return false;
    UErrorCode status = U_ZERO_ERROR;
    int32_t order = icu::Normalizer::compare(*ua, *ub, U_COMPARE_IGNORE_CASE, status);
    return U_SUCCESS(status) && order == 0;
}

// Ended and ambient sessions never need the user, even when flagged. For the others one of three
// signs is enough: unread, flagged or the state "waiting".
bool needsUser(const SessionRecord& record) {
    const Live* live = record.life.live();
    if (!live || live->ambient) return false;
    return live->unread || record.flagged || live->state == "waiting";
}

// The records of the ids, in the list's order, skipping ids without a record.
template <class Keep>
std::vector<const SessionRecord*> inOrderShared(const RecordSet& records, const LedgerView::Ids& ids, Keep keep) {
    // The pointers lead into `records` and copy nothing, so they are good only while that set
    // lives. An id listed twice gives two entries.
    std::vector<const SessionRecord*> out;
    for (const auto& id : ids) {
        auto it = records.find(id);
        if (it != records.end() && keep(it->second)) out.push_back(&it->second);
    }
    return out;
}

// Copies what inOrderShared finds, so the result can outlive the snapshot.
template <class Keep>
std::vector<SessionRecord> inOrder(const RecordSet& records, const LedgerView::Ids& ids, Keep keep) {
    std::vector<SessionRecord> out;
    for (const SessionRecord* r : inOrderShared(records, ids, keep)) out.push_back(*r);
    return out;
}

bool filedIn(const SessionRecord& r, const PlaceID& in) { return r.place && *r.place == in; }

// Compares with canonicallyEqual, not with the case-ignoring match of projectNamed. The first
// match wins; the pointer leads into `projects`.
const ProjectRecord* exactProject(const LedgerView::Projects& projects, const std::string& name) {
    auto it = std::find_if(projects.begin(), projects.end(), [&](const auto& p) {
        return canonicallyEqual(std::string_view(p.name), std::string_view(name));
    });
    return it == projects.end() ? nullptr : &*it;
}

}  // namespace

const SessionRecord* Snapshot::operator[](const std::string& id) const {
    auto it = records().find(id);
    return it == records().end() ? nullptr : &it->second;
}

std::optional<PlaceID> Snapshot::placeOf(const std::string& id) const {
    const SessionRecord* record = (*this)[id];
    return record ? record->place : std::nullopt;
}

const PlaceInfo* Snapshot::place(const PlaceID& id) const {
    auto it = std::find_if(places().begin(), places().end(), [&](const auto& p) { return p.id == id; });
    return it == places().end() ? nullptr : &*it;
}

std::vector<SessionRecord> Snapshot::rows(const PlaceID& in) const {
    return inOrder(records(), order(), [&](const SessionRecord& r) { return filedIn(r, in); });
}

std::vector<const SessionRecord*> Snapshot::rowRecords(const PlaceID& in) const {
    return inOrderShared(records(), order(), [&](const SessionRecord& r) { return filedIn(r, in); });
}

std::vector<SessionRecord> Snapshot::rows(const PlaceID& in, const std::optional<std::string>& group) const {
    // Only live ambient rows are dropped; an ended row stays. Since rowCount does count ambient
    // rows, the groups of a place may add up to less than rowCount.
    return inOrder(records(), order(), [&](const SessionRecord& r) {
        if (!r.place || *r.place != in) return false;
        if (!canonicallyEqual(r.project, group)) return false;
        const Live* live = r.life.live();
        return !(live && live->ambient);
    });
}

const ProjectRecord* Snapshot::projectNamed(const std::string& name) const {
    auto it = std::find_if(projects().begin(), projects().end(),
                           [&](const auto& p) { return equalIgnoringCase(p.name, name); });
    return it == projects().end() ? nullptr : &*it;
}

std::optional<std::string> Snapshot::projectOf(const std::string& id) const {
    const SessionRecord* record = (*this)[id];
    return record ? record->project : std::nullopt;
}

std::size_t Snapshot::rowCount(const PlaceID& in) const {
    for (const auto& [place, n] : counted().rowCounts)
        if (place == in) return n;
    // Places without rows get no entry in the counts, so not finding one means zero.
    return 0;
}

const Snapshot::Index& Snapshot::counted() const {
    // The index is shared by copies of the snapshot, possibly on several threads. call_once lets
    // one of them fill it while the others wait; afterwards it is only read, which needs no lock.
    // Any copy may do the filling because all hold the same parts.
    std::call_once(index_->counted, [this] {
        auto& counts = index_->rowCounts;
        for (const auto& id : order()) {
            auto it = records().find(id);
            // Skips the same ids that rows(in) skips, which keeps the count equal to its size.
            // With order a, b, c, where a and c are filed in one place and b has no record, that
            // place counts 2.
            if (it == records().end() || !it->second.place) continue;
            const PlaceID& place = *it->second.place;
            auto known = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == place; });
            if (known == counts.end()) counts.emplace_back(place, 1);
            else ++known->second;
        }
    });
    return *index_;
}

const Snapshot::Index& Snapshot::index() const {
    std::call_once(index_->built, [this] {
        auto positions = [](const Ids& ids, Index::Positions& out) {
            out.reserve(ids.size());
            // The views point at the id strings inside the snapshot's own lists. They stay valid
            // because every holder of the index also holds those parts.
            for (std::size_t i = 0; i < ids.size(); ++i) out.emplace_back(std::string_view(ids[i]), i);
            // Pairs sort by id, then position: the list b, a, b becomes (a,1), (b,0), (b,2).
            std::sort(out.begin(), out.end());
        };
        positions(order(), index_->order);
        positions(history(), index_->history);
    });
    return *index_;
}

Snapshot::Members Snapshot::members(const std::string& project) const {
    const ProjectRecord* found = exactProject(projects(), project);
    if (!found) return {};
    // The set drops repeated ids in the project, which would otherwise add the same positions
    // twice.
    std::set<std::string_view> member(found->sessions.begin(), found->sessions.end());
    const Index& at = index();
    // The members' places in a list, in the list's order: as walking the whole list.
    auto inList = [&](const Index::Positions& where, const Ids& ids, auto keep) {
        std::vector<std::size_t> places;
        for (std::string_view id : member) {
            // Position 0 is the smallest possible, so the search lands on the first pair of the
            // id's run, or past it when the id is not listed.
            auto it = std::lower_bound(where.begin(), where.end(), std::pair<std::string_view, std::size_t>(id, 0));
            for (; it != where.end() && it->first == id; ++it) places.push_back(it->second);
        }
        // Positions were gathered id by id. For the list b, a, b and members a and b they arrive
        // as 1, 0, 2; sorting gives 0, 1, 2 and so the list's own order.
        std::sort(places.begin(), places.end());
        std::vector<SessionRecord> out;
        for (std::size_t i : places) {
            auto record = records().find(ids[i]);
            if (record != records().end() && keep(record->second)) out.push_back(record->second);
        }
        return out;
    };
    Members out;
    out.live = inList(at.order, order(), [](const SessionRecord& r) { return r.life.isLive(); });
    // Life is not checked here, so a live session that the history also lists appears in both
    // results.
    out.ended = inList(at.history, history(), [](const SessionRecord&) { return true; });
    return out;
}

std::optional<std::string> Snapshot::folderOf(const std::string& project) const {
    const ProjectRecord* found = exactProject(projects(), project);
    if (!found) return std::nullopt;
    // A folder set on the project wins, and the members are not gathered at all.
    if (found->folder) return found->folder;
    Members m = members(project);
    for (const auto* list : {&m.live, &m.ended})
        for (const auto& r : *list)
            if (r.cwd) return r.cwd;
    return std::nullopt;
}

std::set<std::string> Snapshot::needKeys(const PlaceID& in) const {
    for (const auto& [place, keys] : needed().needKeys)
        if (place == in) return keys;
    return {};
}

const Snapshot::Index& Snapshot::needed() const {
    std::call_once(index_->needed, [this] {
        auto& needs = index_->needKeys;
        for (const auto& id : order()) {
            auto it = records().find(id);
            // needsUser is true only for live sessions, which is what allows live()-> below
            // without a null check.
            if (it == records().end() || !it->second.place || !needsUser(it->second)) continue;
            const SessionRecord& record = it->second;
            auto known = std::find_if(needs.begin(), needs.end(), [&](const auto& n) { return n.first == *record.place; });
            // Inserting may move the vector's elements, so `known` must take the iterator that
            // insert returns.
            if (known == needs.end()) known = needs.insert(needs.end(), {*record.place, {}});
            // `since` is part of the key, so a session that enters a new state at another time
            // gets a new key. The set keeps one key for an id listed twice.
            known->second.insert(record.id + "@" + fixedText(record.life.live()->since));
        }
    });
    return *index_;
}

}  // namespace brindlecove
