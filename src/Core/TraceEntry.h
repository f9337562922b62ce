#pragma once

// One event of the engine, as the trace records it: an envelope taken from the
// queue, a step run, or a trigger refused.

#include <variant>

#include "Core/Envelope.h"
#include "Core/Results.h"
#include "Core/Step.h"
#include "Core/Subsystem.h"

namespace brindlecove {

struct TraceEntry {
    // An envelope was taken from the queue.
    struct Received {
        Envelope envelope;
        bool operator==(const Received&) const = default;
    };
    // A step was run; `on` names its registered target (`core` when none was found),
    // `forEnvelope` the envelope whose plan held the step.
    struct Ran {
        TraceID id;
        double at = 0;
        AnyStep step;
        SubsystemName on = SubsystemName::core;
        StepResult result;
        EnvelopeID forEnvelope;
        bool operator==(const Ran&) const = default;
    };
    // An envelope's trigger was refused.
    struct Rejected {
        TraceID id;
        double at = 0;
        Rejection reason;
        EnvelopeID forEnvelope;
        bool operator==(const Rejected&) const = default;
    };

    std::variant<Received, Ran, Rejected> value;

    static TraceEntry received(Envelope e) { return {Received{std::move(e)}}; }
    static TraceEntry ran(TraceID id, double at, AnyStep step, SubsystemName on, StepResult result,
                          EnvelopeID forEnvelope) {
        return {Ran{id, at, std::move(step), on, std::move(result), forEnvelope}};
    }
    static TraceEntry rejected(TraceID id, double at, Rejection reason, EnvelopeID forEnvelope) {
        return {Rejected{id, at, std::move(reason), forEnvelope}};
    }

    bool operator==(const TraceEntry&) const = default;
};

}  // namespace brindlecove
