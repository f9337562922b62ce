#pragma once

#include <functional>
#include <variant>
#include <vector>

#include "Core/Results.h"
#include "Core/Step.h"

namespace brindlecove {

class Snapshot;

// What a flow decides about a trigger: run these steps, rejected, or nothing.
// A run may end with steps that depend on what its own steps did: `then` is
// planned against the snapshot the steps left, and its steps run in the same
// handling, after that snapshot was published.
struct Plan {
    using Then = std::function<std::vector<AnyStep>(const Snapshot&)>;
    struct Run {
        std::vector<AnyStep> steps;
        Then then;  // empty: the plan ends with its steps
        bool operator==(const Run& other) const { return steps == other.steps && !then == !other.then; }
    };
    struct Nothing {
        bool operator==(const Nothing&) const = default;
    };
    std::variant<Run, Rejection, Nothing> value;

    static Plan run(std::vector<AnyStep> steps, Then then = {}) {
        return {Run{std::move(steps), std::move(then)}};
    }
    static Plan rejected(Rejection r) { return {std::move(r)}; }
    static Plan nothing() { return {Nothing{}}; }

    bool isRun() const noexcept { return value.index() == 0; }
    bool isNothing() const noexcept { return value.index() == 2; }
    const std::vector<AnyStep>* steps() const noexcept {
        auto* r = std::get_if<Run>(&value);
        return r ? &r->steps : nullptr;
    }
    const Rejection* rejection() const noexcept { return std::get_if<Rejection>(&value); }
    // The steps planned after the run's own, or none.
    const Then* then() const noexcept {
        auto* r = std::get_if<Run>(&value);
        return r && r->then ? &r->then : nullptr;
    }

    bool operator==(const Plan&) const = default;
};

}  // namespace brindlecove
