#include "ClosedFeature/ClosedRules.h"

#include <algorithm>

namespace brindlecove {

namespace Retention {

std::optional<Decision> EndedOnPurpose::decide(const Facts& f) const noexcept {
    if (f.deliberate && !f.held && !f.saved) return Pass{};
    return std::nullopt;
}

std::optional<Decision> ResumedAlready::decide(const Facts& f) const noexcept {
    if (f.live) return Delete{};
    return std::nullopt;
}

std::optional<Decision> ClosedWithoutSaving::decide(const Facts& f) const noexcept {
    if (!f.discarded) return std::nullopt;
    if (f.held) return Keep{true};
    return Delete{};
}

std::optional<Decision> Kept::decide(const Facts& f) const noexcept {
    return Keep{f.hidden};
}

const std::vector<const RetentionRule*>& rules() {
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

Sieve ClosedRules::sieve(const std::vector<Ended>& records, const Ids& live, const Keeps& keeps,
                         const ClosedState& state) {
    Ids discarded = state.discarded;
    Ids hidden = state.hidden;
    Sieve out;

    for (const Ended& record : records) {
        const std::string& id = record.id();
        Retention::Facts facts;
        facts.live = live.count(id) > 0;
        facts.held = keeps && keeps(id);
        facts.saved = state.saved.count(id) > 0;
        facts.discarded = discarded.count(id) > 0;
        facts.hidden = hidden.count(id) > 0;
        facts.deliberate = record.deliberate();

        const Retention::Decision decision = Retention::decide(facts);
        const bool passed = std::holds_alternative<Retention::Pass>(decision);
        // The discard mark is consumed whether the record ends up hidden or deleted.
        if (!facts.live && facts.discarded && !passed) discarded.erase(id);

        if (std::holds_alternative<Retention::Delete>(decision)) {
            // A resumed session takes its hidden entry with it.
            if (facts.live) hidden.erase(id);
            out.toDelete.push_back(id);
        } else if (const auto* keep = std::get_if<Retention::Keep>(&decision)) {
            if (keep->hidden) hidden.insert(id);
            Ended kept = record;
            kept.saved = facts.saved;
            out.ended.push_back(std::move(kept));
        }
    }

    // Newest first; undated records count as time 0; equal times keep their input order.
    std::stable_sort(out.ended.begin(), out.ended.end(), [](const Ended& a, const Ended& b) {
        return a.ended.value_or(0) > b.ended.value_or(0);
    });
    for (const Ended& e : out.ended) {
        if (!hidden.count(e.id())) out.visible.push_back(e);
    }
    out.state = ClosedState{state.saved, std::move(discarded), std::move(hidden)};
    return out;
}

ClosedRules::Marks ClosedRules::forget(const std::string& id, bool kept, ClosedState state) {
    state.saved.erase(id);
    if (kept) state.hidden.insert(id);
    return Marks{std::move(state), !kept};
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
