#pragma once

// The flow table: one `On` line per trigger type, found by the trigger's type
// or by its trace name.
//
//   FlowRegistry registry({
//       On::of<MoveSession>(MoveFlow{desk}),
//       On::of<SummarizeTick>(SummarizeFlow{}),
//   });
//   if (const On* line = registry.line(trigger)) plan = line->plan(trigger, snapshot);
//   registry.lineNamed("MoveSession");

#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Core/Flow.h"
#include "Core/Plan.h"
#include "Core/Subsystem.h"
#include "Core/Trigger.h"
#include "Kernel/Json.h"
#include "Kernel/Result.h"

namespace brindlecove {

class Snapshot;

// One line of the flow table.
struct On {
    using PlanFn = std::function<Plan(const AnyTrigger&, const Snapshot&)>;
    using DecodeFn = std::function<Result<AnyTrigger>(std::string_view json)>;

    std::type_index key = typeid(void);  // the trigger type this line answers
    std::string name;                    // that type's trace name
    PlanFn plan;                         // the line's flow on the trigger and the snapshot
    PlanFn quiet;                        // the plan that records no undo entry
    DecodeFn decode;                     // reads a trigger of the line's type from JSON text
    SubsystemName source = SubsystemName::core;
    bool undoable = false;  // the flow records undo entries

    // The line of trigger type T answered by `flow`. `plan` passes only triggers of
    // type T to the flow (any other gives nothing); `quiet` is the flow's quiet plan
    // when it is `Recording`, else `plan`.
    template <TriggerRecord T, Flow F>
    requires std::same_as<typename F::TriggerType, T>
    static On of(F flow);
};

class FlowRegistry {
public:
    // A repeated name is a programming error in the compiled-in table: it stops the program.
    explicit FlowRegistry(std::vector<On> lines = {});

    // The names that occur in more than one line, each once, ascending.
    static std::vector<std::string> duplicates(const std::vector<On>& lines);

    // The lines in the order given.
    const std::vector<On>& lines() const noexcept { return lines_; }

    // The line answering the trigger's own type, or none.
    const On* line(const AnyTrigger& trigger) const noexcept;
    // The line of that trace name, or none.
    const On* lineNamed(std::string_view name) const noexcept;

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };

    std::vector<On> lines_;
    std::unordered_map<std::type_index, std::size_t> byKey_;
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> byName_;
};

template <TriggerRecord T, Flow F>
requires std::same_as<typename F::TriggerType, T> On On::of(F flow) {
    On line;
    line.key = typeid(T);
    line.name = std::string(traceNameOf<T>());
    auto shared = std::make_shared<const F>(std::move(flow));
    line.plan = [shared](const AnyTrigger& t, const Snapshot& s) { return planAny(*shared, t, s); };
    if constexpr (Recording<F>) {
        line.quiet = [shared](const AnyTrigger& t, const Snapshot& s) { return shared->quietPlan(t, s); };
    } else {
        line.quiet = line.plan;
    }
    line.decode = [](std::string_view json) -> Result<AnyTrigger> {
        auto parsed = parseJson(json);
        if (!parsed) return parsed.error();
        auto decoded = decodeJson<T>(*parsed);
        if (!decoded) return decoded.error();
        return AnyTrigger(std::move(decoded).value());
    };
    line.source = T::Source::name;
    line.undoable = Recording<F>;
    return line;
}

}  // namespace brindlecove
