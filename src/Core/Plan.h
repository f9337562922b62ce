#pragma once

#include <variant>
#include <vector>

#include "Core/Results.h"
#include "Core/Step.h"

namespace brindlecove {

// What a flow decides about a trigger: run these steps, rejected, or nothing.
struct Plan {
    struct Run {
        std::vector<AnyStep> steps;
        bool operator==(const Run&) const = default;
    };
    struct Nothing {
        bool operator==(const Nothing&) const = default;
    };
    std::variant<Run, Rejection, Nothing> value;

    static Plan run(std::vector<AnyStep> steps) { return {Run{std::move(steps)}}; }
    static Plan rejected(Rejection r) { return {std::move(r)}; }
    static Plan nothing() { return {Nothing{}}; }

    bool isRun() const noexcept { return value.index() == 0; }
    bool isNothing() const noexcept { return value.index() == 2; }
    const std::vector<AnyStep>* steps() const noexcept {
        auto* r = std::get_if<Run>(&value);
        return r ? &r->steps : nullptr;
    }
    const Rejection* rejection() const noexcept { return std::get_if<Rejection>(&value); }

    bool operator==(const Plan&) const = default;
};

}  // namespace brindlecove
