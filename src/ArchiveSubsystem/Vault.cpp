/*
 * Tracks which sessions have a transcript copy and when pending releases fall due, and keeps the
 * archive's files in step with that record. Each change is made on a copy of the state and passed
 * to `save`, which announces it, swaps it in and stores it. Copying comes before recording, so a
 * failed copy is not recorded as made.
 */
#include "ArchiveSubsystem/Vault.h"

#include "Kernel/Config.h"

namespace brindlecove {

Vault::Vault(VaultStateStore& store, const AgentTranscripts& transcripts, TranscriptArchive& archive,
             const Clock& clock)
    : state_(store.load()), store_(store), transcripts_(transcripts), archive_(archive), clock_(clock) {}

void Vault::save(VaultState next) {
    // An equal state is neither announced nor written, so a refresh that finds nothing to do
    // causes no save.
    if (next == state_) return;
    willChange();
    state_ = std::move(next);
    store_.save(state_);
}

bool Vault::keep(const std::string& session, Agent agent) {
    std::optional<std::string> path;
    if (auto it = state_.kept.find(session); it != state_.kept.end())
        path = it->second.original;
    else
        path = transcripts_.locate(session, agent);
    // The copy time is taken before copying: an append while the copy runs leaves the
    // agent's file newer than the copy, so the next refresh copies again.
    const double copied = clock_.now();
    if (!path || !archive_.store(session, *path)) return false;
    VaultState next = state_;
    next.kept[session] = Kept{*path, copied};
    save(std::move(next));
    return true;
}

void Vault::refresh() {
    // A copy, because `save` replaces `state_` inside the loop and would invalidate iterators into
    // its map.
    const auto releasing = state_.releasing;
    for (const auto& [session, due] : releasing) {
        double now = clock_.now();
        if (due > now || !has(session)) continue;
        archive_.remove(session);
        VaultState next = state_;
        next.kept.erase(session);
        next.releasing.erase(session);
        save(std::move(next));
    }

    VaultState next = state_;
    for (auto& [session, kept] : next.kept) {
        if (!VaultRules::stale(kept, transcripts_.modified(kept.original))) continue;
        const double copied = clock_.now();  // before the copy, as in `keep`
        // A failed copy keeps its old time and so stays stale for the next refresh. For example, a
        // copy made at 50 of a file changed at 60 is tried again each time until it succeeds.
        if (archive_.store(session, kept.original)) kept.copied = copied;
    }
    save(std::move(next));
}

void Vault::release(const std::string& session) {
    if (!has(session)) return;
    archive_.remove(session);
    VaultState next = state_;
    next.kept.erase(session);
    // The due time goes too, or a later keep of the same session would be let go by the old
    // schedule.
    next.releasing.erase(session);
    save(std::move(next));
}

void Vault::restore(const std::string& session) {
    auto it = state_.kept.find(session);
    if (it == state_.kept.end()) return;
    const std::string original = it->second.original;
    if (!VaultRules::missing(transcripts_.modified(original))) return;
    if (archive_.retrieve(session, original)) transcripts_.freshen(original);
}

void Vault::releaseLater(const std::string& session) {
    if (!has(session)) return;
    VaultState next = state_;
    // A repeated call overwrites the due time, so the grace period starts again from now.
    next.releasing[session] = clock_.now() + Config::Undo::incinerateGrace;
    save(std::move(next));
}

void Vault::cancelRelease(const std::string& session) {
    if (!state_.releasing.count(session)) return;
    VaultState next = state_;
    next.releasing.erase(session);
    save(std::move(next));
}

}  // namespace brindlecove
