/*
 * Keeps the shelf's copy and index entry of a session up to date. `keep` works out which file to
 * copy, copies it when the shelf has none or an older one, refreshes the entry from what `about_`
 * knows, and rewrites the index only if the entry changed. `entries_` is loaded once, by the
 * constructor, and later index writes are made from it.
 */
#include "ArchiveSubsystem/Forever.h"

#include <algorithm>
#include <vector>

namespace brindlecove {

Forever::Forever(ForeverShelf& shelf, const AgentTranscripts& transcripts, const Vault& vault,
                 TranscriptArchive& archive, const Clock& clock, SessionLookup about)
    : shelf_(shelf),
      transcripts_(transcripts),
      vault_(vault),
      archive_(archive),
      clock_(clock),
      about_(std::move(about)) {
    // A later line of the same id wins.
    for (auto& entry : shelf_.load()) entries_.insert_or_assign(entry.id, std::move(entry));
}

bool Forever::keep(const std::string& session, Agent agent, bool deleting) {
    const ForeverEntry* old = nullptr;
    if (auto it = entries_.find(session); it != entries_.end()) old = &it->second;
    // Only a session without an entry is held back by the memo; an entry already names its file
    // and needs no search.
    if (!old && notFound_.holds(session, clock_.now())) return false;

    std::optional<std::string> path;
    if (old) {
        path = old->original;
    } else if (auto kept = vault_.state().kept.find(session); kept != vault_.state().kept.end()) {
        path = kept->second.original;
    } else {
        path = transcripts_.locate(session, agent);
    }
    // Read before any copy: an append during the copy leaves the file newer than `copied`.
    const double now = clock_.now();
    if (!path) {
        notFound_.note(session, now);
        return false;
    }

    std::optional<double> copied = old ? std::optional<double>(old->copied) : std::nullopt;
    const auto modified = transcripts_.modified(*path);
    if (!modified && !old) {
        // The agent's file is gone: the vault's copy, if any, goes onto the shelf.
        if (!archive_.retrieve(session, shelf_.file(session))) {
            notFound_.note(session, now);
            return false;
        }
        copied = now;
    } else if (modified && (!old || old->copied < *modified)) {
        // An entry copied at 100 is copied again for a file modified at 105, but not for one
        // modified at 100. A failure leaves an existing entry untouched, so its old `copied` lets
        // a later call try again.
        if (!shelf_.store(session, *path)) return false;
        copied = now;
    }

    const auto record = about_ ? about_(session) : std::nullopt;
    ForeverEntry next;
    if (old) {
        next = *old;
    } else {
        next.id = session;
        next.agent = agent;
        next.title = record ? record->title : session;
        next.original = *path;
        next.kept = now;
        next.copied = now;
    }
    // What is known now wins over the old entry and the `agent` argument, and a session that is no
    // longer dormant loses `ended`. With no record, the earlier values stand.
    if (record) {
        next.agent = record->agent;
        next.title = record->title;
        next.name = record->name;
        next.project = record->project;
        next.cwd = record->cwd;
        if (const auto* ended = record->dormant())
            next.ended = ended->at;
        else
            next.ended.reset();
    }
    if (copied) next.copied = *copied;
    if (deleting) next.deleted = now;

    if (old && next == *old) return true;
    willChange();
    entries_.insert_or_assign(session, std::move(next));

    // The map is ordered by id, the index by `kept` and then id: `b` at 5, `a` at 5 and `c` at 3
    // are written as `c`, `a`, `b`.
    std::vector<ForeverEntry> sorted;
    sorted.reserve(entries_.size());
    for (const auto& [id, entry] : entries_) sorted.push_back(entry);
    std::stable_sort(sorted.begin(), sorted.end(), [](const ForeverEntry& a, const ForeverEntry& b) {
        return a.kept != b.kept ? a.kept < b.kept : a.id < b.id;
    });
    shelf_.save(sorted);
    return true;
}

}  // namespace brindlecove
