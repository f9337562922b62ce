#pragma once

// A trigger in flight: numbered, stamped, labelled with its source and tied to
// the chain of triggers it belongs to.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Core/Subsystem.h"
#include "Core/Trigger.h"
#include "Kernel/Json.h"

namespace brindlecove {

// A number counted from 1, written with its letter in trace lines ("m12", "s40")
// and JSON-coded {"n":12}.
template <char Letter>
struct NumberedID {
    std::int64_t n = 0;

    NumberedID() = default;
    explicit NumberedID(std::int64_t number) : n(number) {}

    std::string text() const { return Letter + std::to_string(n); }
    bool operator==(const NumberedID&) const = default;
    auto operator<=>(const NumberedID&) const = default;

    Json toJson() const { return Json{{"n", n}}; }
    static Result<NumberedID> fromJson(const Json& j) {
        ObjectReader r(j);
        NumberedID id(r.req<std::int64_t>("n"));
        return r.finish(id);
    }
};

// The number of an envelope.
using EnvelopeID = NumberedID<'m'>;
// The number of a step run or a rejection.
using TraceID = NumberedID<'s'>;

struct Envelope {
    EnvelopeID id;
    double at = 0;                             // seconds since 1970, from the dispatcher's clock
    SubsystemName from = SubsystemName::core;  // the trigger type's source
    AnyTrigger trigger;
    std::optional<TraceID> cause;  // the step run that caused the trigger, when named
    EnvelopeID root;               // the envelope that began the chain; `id` when none

    Envelope() = default;
    // `from` comes from the trigger's source; a missing root becomes `id`.
    Envelope(EnvelopeID id, double at, AnyTrigger trigger, std::optional<TraceID> cause = std::nullopt,
             std::optional<EnvelopeID> root = std::nullopt);

    bool operator==(const Envelope&) const = default;
};

}  // namespace brindlecove

template <char Letter>
struct std::hash<brindlecove::NumberedID<Letter>> {
    std::size_t operator()(const brindlecove::NumberedID<Letter>& id) const noexcept {
        return std::hash<std::int64_t>{}(id.n);
    }
};
