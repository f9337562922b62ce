#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "ClosedFeature/ClosedState.h"
#include "ClosedFeature/Ended.h"

namespace brindlecove {

// The retention rules: what happens to one history record on a reload.
namespace Retention {

// Six facts about one ended session.
struct Facts {
    bool live = false;        // a live session file with this id exists now
    bool held = false;        // the caller's predicate holds (a project has it, or the session list keeps it)
    bool saved = false;       // carries the saved mark
    bool discarded = false;   // carries the discard mark
    bool hidden = false;      // carries the hidden mark
    bool deliberate = false;  // the developer ended it inside the agent

    bool operator==(const Facts&) const = default;
};

// Listed, or with `hidden` kept among the entries but left out of the visible list.
struct Keep {
    bool hidden = false;
    bool operator==(const Keep&) const = default;
};
// Neither listed nor deleted.
struct Pass {
    bool operator==(const Pass&) const = default;
};
// The history file is deleted.
struct Delete {
    bool operator==(const Delete&) const = default;
};

using Decision = std::variant<Keep, Pass, Delete>;

}  // namespace Retention

// One retention rule: a decision, or no opinion.
class RetentionRule {
public:
    virtual ~RetentionRule() = default;
    virtual std::optional<Retention::Decision> decide(const Retention::Facts& facts) const noexcept = 0;
};

namespace Retention {

// Ended deliberately, neither held nor saved: left alone on disk, unlisted.
struct EndedOnPurpose final : RetentionRule {
    std::optional<Decision> decide(const Facts& f) const noexcept override;
};
// Live again: the history file has served its purpose.
struct ResumedAlready final : RetentionRule {
    std::optional<Decision> decide(const Facts& f) const noexcept override;
};
// Incinerated: hidden while something still holds it, deleted otherwise.
struct ClosedWithoutSaving final : RetentionRule {
    std::optional<Decision> decide(const Facts& f) const noexcept override;
};
// Everything else is listed, hidden exactly when it was hidden already.
struct Kept final : RetentionRule {
    std::optional<Decision> decide(const Facts& f) const noexcept override;
};

// The rules in the order they are asked, built once.
const std::vector<const RetentionRule*>& rules();

// The first decision the rules give; `Keep{facts.hidden}` should all of them abstain.
Decision decide(const Facts& facts);

}  // namespace Retention

// The outcome of one retention pass over the history records.
struct Sieve {
    // The kept records, newest first, each with `saved` filled in.
    std::vector<Ended> ended;
    // The records of `ended` that are not hidden after the pass, same order.
    std::vector<Ended> visible;
    // The ids whose history file is to be deleted, in input order.
    std::vector<std::string> toDelete;
    // The marks after the pass.
    ClosedState state;

    bool operator==(const Sieve&) const = default;
};

// The pure rules of the closed sessions: no files, no clock, no models.
struct ClosedRules {
    ClosedRules() = delete;

    using Ids = ClosedState::Ids;
    // Whether an id is held (kept while it carries a discard mark, hidden rather than deleted when
    // forgotten).
    using Keeps = std::function<bool(const std::string& id)>;

    // New marks, and whether the entry's history file is to be deleted.
    struct Marks {
        ClosedState state;
        bool deleteFile = false;
        bool operator==(const Marks&) const = default;
    };

    // What the retention pass does with one record, and how it changes the record's own marks.
    struct Judged {
        Retention::Decision decision;
        bool saved = false;        // the record carries the saved mark
        bool hidden = false;       // kept, and left out of the visible list
        bool dropDiscard = false;  // the discard mark is consumed
        bool dropHidden = false;   // the hidden mark goes with a resumed session's file
        bool kept() const noexcept { return std::holds_alternative<Retention::Keep>(decision); }
        bool deleted() const noexcept { return std::holds_alternative<Retention::Delete>(decision); }
    };
    static Judged judge(const Ended& record, bool live, bool held, const ClosedState& state);

    // The listing order: newest first, undated records as time 0, equal times by id.
    static bool listedBefore(const Ended& a, const Ended& b) noexcept;

    // Runs every record (in the history source's order) through the retention rules; the
    // deletions in input order.
    static Sieve sieve(const std::vector<Ended>& records, const Ids& live, const Keeps& keeps,
                       const ClosedState& state);

    // The marks once an entry is gone for good: none of the three.
    static ClosedState purged(const std::string& id, ClosedState state);

    // Releasing a hidden entry: unhidden, and its file deleted; nothing for an entry that is not hidden.
    static Marks release(const std::string& id, ClosedState state);
};

}  // namespace brindlecove
