/*
 * Reduces each history record and the marks on its id to a few yes/no facts, then takes the first
 * answer from an ordered list of rules. `judge` does this for one record and only reports which
 * marks should go; `sieve` runs it over all records and applies those reports to copies of the
 * mark sets. Deletions come back as ids, so the caller has to remove the files and store the new
 * marks.
 */
#include "ClosedFeature/ClosedRules.h"

#include <algorithm>

namespace brindlecove {

namespace Retention {

std::optional<Decision> EndedOnPurpose::decide(const Facts& f) const noexcept {
    // Asked first, so it wins over a live session too: a deliberate, unheld, unsaved record keeps
    // its file even when the id is live again.
    if (f.deliberate && !f.held && !f.saved) return Pass{};
    return std::nullopt;
}

std::optional<Decision> ResumedAlready::decide(const Facts& f) const noexcept {
    if (f.live) return Delete{};
    return std::nullopt;
}

std::optional<Decision> ClosedWithoutSaving::decide(const Facts& f) const noexcept {
    if (!f.discarded) return std::nullopt;
    // Hidden whatever the hidden mark says now; `sieve` then adds that mark, which keeps the
    // record hidden once the discard mark is gone.
    if (f.held) return Keep{true};
    return Delete{};
}

std::optional<Decision> Kept::decide(const Facts& f) const noexcept {
    return Keep{f.hidden};
}

const std::vector<const RetentionRule*>& rules() {
    // The list holds plain pointers, so the rules are statics that last as long as it does. Order
    // decides the outcome: `kept` always answers, so a rule placed after it would never be asked.
    static const EndedOnPurpose endedOnPurpose;
    static const ResumedAlready resumedAlready;
    static const ClosedWithoutSaving closedWithoutSaving;
    static const Kept kept;
    static const std::vector<const RetentionRule*> all{&endedOnPurpose, &resumedAlready, &closedWithoutSaving,
                                                       &kept};
    return all;
}

Decision decide(const Facts& facts) {
    for (const RetentionRule* rule : rules()) {
        if (auto d = rule->decide(facts)) return *d;
    }
    return Keep{facts.hidden};
}

}  // namespace Retention

ClosedRules::Judged ClosedRules::judge(const Ended& record, bool live, bool held, const ClosedState& state) {
    const std::string& id = record.id();
    Retention::Facts facts;
    facts.live = live;
    facts.held = held;
    facts.saved = state.saved.count(id) > 0;
    facts.discarded = state.discarded.count(id) > 0;
    facts.hidden = state.hidden.count(id) > 0;
    facts.deliberate = record.deliberate();

    Judged out{Retention::decide(facts)};
    out.saved = facts.saved;
    // A passed record keeps its discard mark, and so does a live one even though its file is
    // deleted.
    const bool passed = std::holds_alternative<Retention::Pass>(out.decision);
    // The discard mark is consumed whether the record ends up hidden or deleted.
    out.dropDiscard = !facts.live && facts.discarded && !passed;
    // A resumed session takes its hidden entry with it.
    out.dropHidden = out.deleted() && facts.live && facts.hidden;
    if (const auto* keep = std::get_if<Retention::Keep>(&out.decision)) out.hidden = keep->hidden;
    return out;
}

bool ClosedRules::listedBefore(const Ended& a, const Ended& b) noexcept {
    const double at = a.ended.value_or(0), bt = b.ended.value_or(0);
    if (at != bt) return at > bt;
    // The id settles equal times, since `std::sort` may otherwise leave them in either order.
    return a.id() < b.id();
}

Sieve ClosedRules::sieve(const std::vector<Ended>& records, const Ids& live, const Keeps& keeps,
                         const ClosedState& state) {
    // Changes go to copies while `judge` reads the original marks, so no record's outcome depends
    // on those before it. Marks of ids without a record carry over.
    Ids discarded = state.discarded;
    Ids hidden = state.hidden;
    Sieve out;

    for (const Ended& record : records) {
        const std::string& id = record.id();
        // An empty `keeps` means nothing is held; calling it would throw.
        const Judged judged = judge(record, live.count(id) > 0, keeps && keeps(id), state);
        if (judged.dropDiscard) discarded.erase(id);
        if (judged.dropHidden) hidden.erase(id);
        if (judged.deleted()) {
            out.toDelete.push_back(id);
        } else if (judged.kept()) {
            if (judged.hidden) hidden.insert(id);
            Ended kept = record;
            kept.saved = judged.saved;
            out.ended.push_back(std::move(kept));
        }
    }

    std::sort(out.ended.begin(), out.ended.end(), listedBefore);
    // Tests the updated set, so a held record discarded before this pass is in `ended` but already
    // missing from `visible`.
    for (const Ended& e : out.ended) {
        if (!hidden.count(e.id())) out.visible.push_back(e);
    }
    out.state = ClosedState{state.saved, std::move(discarded), std::move(hidden)};
    return out;
}

ClosedState ClosedRules::purged(const std::string& id, ClosedState state) {
    state.saved.erase(id);
    state.discarded.erase(id);
    state.hidden.erase(id);
    return state;
}

ClosedRules::Marks ClosedRules::release(const std::string& id, ClosedState state) {
    const bool wasHidden = state.hidden.erase(id) > 0;
    return Marks{std::move(state), wasHidden};
}

}  // namespace brindlecove
