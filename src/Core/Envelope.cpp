/*
 * Builds an envelope, reading the source from the trigger before moving it in, which relies on
 * `from` being declared ahead of `trigger`.
 */
#include "Core/Envelope.h"

#include <utility>

namespace brindlecove {

Envelope::Envelope(EnvelopeID id_, double at_, AnyTrigger trigger_, std::optional<TraceID> cause_,
                   std::optional<EnvelopeID> root_)
    : id(id_),
      at(at_),
      from(trigger_ ? trigger_.source() : SubsystemName::core),
      trigger(std::move(trigger_)),
      cause(cause_),
      root(root_.value_or(id_)) {}

}  // namespace brindlecove
