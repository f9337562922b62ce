#pragma once

// The vocabulary of undo: what an undoable action answers before it runs
// (`Reversal`), the triggers kept as data (`StoredTrigger`), the entries of the
// history (`UndoEntry`), the history port with its two steps, and the click
// that takes an entry back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Results.h"
#include "Core/Subsystem.h"
#include "Core/Trigger.h"
#include "Kernel/Json.h"

namespace brindlecove {

// A trigger kept as data: its trace name and its JSON (compact, sorted keys,
// "/" written "\/"). JSON-coded as {"data": padded base64, "name": text}.
struct StoredTrigger {
    std::string name;
    std::string data;  // bytes; empty when the trigger could not be written

    // Never fails: a trigger that cannot be written is kept with empty data.
    static StoredTrigger from(const AnyTrigger& trigger);

    bool operator==(const StoredTrigger&) const = default;
    Json toJson() const;
    static Result<StoredTrigger> fromJson(const Json& j);
};

// What an undoable action answers against the snapshot before it runs.
struct Reversal {
    std::string did;                   // the description shown for the entry
    std::vector<AnyTrigger> triggers;  // what undoes the action, in replay order
    bool offered = false;              // the window offers the undo at once

    bool operator==(const Reversal&) const = default;
};

// One entry of the undo history.
struct UndoEntry {
    std::int64_t id = 0;  // given by the history; never reused while the process lives
    std::string did;
    bool offered = false;
    std::vector<StoredTrigger> reverse;  // in replay order

    bool operator==(const UndoEntry&) const = default;
    Json toJson() const;
    static Result<UndoEntry> fromJson(const Json& j);
};

// The undo port: the history behind `RememberClick` and `ForgetClick`.
class UndoHistory {
public:
    virtual ~UndoHistory() = default;
    // Adds an entry with these values and a fresh id.
    virtual void remember(const std::string& did, bool offered,
                          const std::vector<StoredTrigger>& reverse) noexcept = 0;
    // Removes the entry with that id; an unknown id changes nothing.
    virtual void forget(std::int64_t id) noexcept = 0;
};

// Records an undoable action in the history.
struct RememberClick {
    static constexpr std::string_view kTraceName = "RememberClick";
    using Target = UndoHistory;

    std::string did;
    bool offered = false;
    std::vector<StoredTrigger> reverse;

    // One stored trigger per reversal trigger, in order.
    static RememberClick from(const Reversal& reversal);

    StepResult run(UndoHistory& history) const noexcept;
    bool operator==(const RememberClick&) const = default;
    Json toJson() const;
    static Result<RememberClick> fromJson(const Json& j);
};

// Drops an entry that was taken back.
struct ForgetClick {
    static constexpr std::string_view kTraceName = "ForgetClick";
    using Target = UndoHistory;

    std::int64_t id = 0;

    StepResult run(UndoHistory& history) const noexcept;
    bool operator==(const ForgetClick&) const = default;
    Json toJson() const;
    static Result<ForgetClick> fromJson(const Json& j);
};

// Takes back the entry with this id, or the newest entry when none is given.
struct UndoClick {
    static constexpr std::string_view kTraceName = "UndoClick";
    using Source = From::Window;

    std::optional<std::int64_t> id;

    // The entry it takes back among `entries` (oldest first); none when there is no such entry.
    const UndoEntry* entryIn(const std::vector<UndoEntry>& entries) const noexcept;

    bool operator==(const UndoClick&) const = default;
    Json toJson() const;
    static Result<UndoClick> fromJson(const Json& j);
};

}  // namespace brindlecove
