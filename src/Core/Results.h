#pragma once

// What became of a trigger or a step: plain tagged values, never exceptions.

#include <string>
#include <variant>

#include "Kernel/Json.h"

namespace brindlecove {

// No line of the flow table answers the trigger type named.
struct NoFlow {
    std::string trigger;
    bool operator==(const NoFlow&) const = default;
};
// A flow's refusal.
struct Rejection {
    std::variant<NoFlow> value;
    bool operator==(const Rejection&) const = default;
    static Rejection noFlow(std::string trigger) { return {NoFlow{std::move(trigger)}}; }
    Json toJson() const;
    static Result<Rejection> fromJson(const Json& j);
};

// Nothing is registered for the port of the step type named.
struct NoTarget {
    std::string step;
    bool operator==(const NoTarget&) const = default;
};
struct StepFailure {
    std::variant<NoTarget> value;
    bool operator==(const StepFailure&) const = default;
    static StepFailure noTarget(std::string step) { return {NoTarget{std::move(step)}}; }
    Json toJson() const;
    static Result<StepFailure> fromJson(const Json& j);
};

// A step's outcome: done, or failed with a StepFailure.
struct StepResult {
    struct Done {
        bool operator==(const Done&) const = default;
    };
    std::variant<Done, StepFailure> value;
    bool operator==(const StepResult&) const = default;

    static StepResult done() { return {Done{}}; }
    static StepResult failed(StepFailure f) { return {std::move(f)}; }
    bool isDone() const noexcept { return value.index() == 0; }
    const StepFailure* failure() const noexcept { return std::get_if<StepFailure>(&value); }

    Json toJson() const;
    static Result<StepResult> fromJson(const Json& j);
};

// A state file that could not be written: what was changed lives on in memory only.
// Also, with `what`, a session's history copy that could not be written (the session
// stays live) and a data folder's folder that could not be listed.
struct Unsaved {
    enum class What { state, history, listing };
    std::string file;
    std::string reason;
    What what = What::state;
    bool operator==(const Unsaved&) const = default;
};

// What the dispatcher (and the storage, through the app shell) reports to the app
// shell, which shows it as an alert.
struct Problem {
    std::variant<Rejection, StepFailure, Unsaved> value;
    bool operator==(const Problem&) const = default;
    static Problem rejected(Rejection r) { return {std::move(r)}; }
    static Problem failed(StepFailure f) { return {std::move(f)}; }
    static Problem unsaved(Unsaved u) { return {std::move(u)}; }
};

}  // namespace brindlecove
