#pragma once

// How the engine hands the companion the finished turns the developer has not looked at yet.

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "Core/CatalogueRecord.h"
#include "Core/Results.h"
#include "Kernel/Agent.h"

namespace brindlecove {

class Snapshot;

// One finished turn for the companion to read.
struct TurnToRead {
    std::string session;
    Agent agent = Agent::claude;
    std::string title;  // the record's title, never its custom name
    double since = 0;   // when the session entered its current state
    static constexpr auto fields() {
        return std::tuple{field("session", &TurnToRead::session), field("agent", &TurnToRead::agent),
                          field("title", &TurnToRead::title), field("since", &TurnToRead::since)};
    }
    BC_RECORD(TurnToRead)
};

// The unread finished turns, in the snapshot's order: live records in state "done" (exactly)
// that are marked unread. Ids without a record are skipped.
std::vector<TurnToRead> unreadTurns(const Snapshot& snapshot);

class Companion {
public:
    virtual ~Companion() = default;
    // Given the whole current list each time; returns at once.
    virtual void review(const std::vector<TurnToRead>& turns) noexcept = 0;
};

struct ReviewTurns {
    static constexpr std::string_view kTraceName = "ReviewTurns";
    using Target = Companion;
    std::vector<TurnToRead> turns;
    static constexpr auto fields() { return std::tuple{field("turns", &ReviewTurns::turns)}; }
    StepResult run(Companion& companion) const noexcept;
    BC_RECORD(ReviewTurns)
};

}  // namespace brindlecove
