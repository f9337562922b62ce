#pragma once

// The audited reload: a Today step that wraps another Today step (the ordinary reload, by
// difference), then compares what the engine's ledger shows with the features read and projected
// from scratch, and reports what differs (what the reloads by difference, or the change signals
// before them, got wrong) as `Missed`. What the wrapped step itself brings in, a session the
// same scan settled among it, is on both sides and so no miss.

#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "Core/CatalogueRecord.h"
#include "Core/Ledger.h"
#include "Core/Results.h"
#include "Core/Today.h"
#include "Core/TraceName.h"

namespace brindlecove {

// What differs between two ledgers: the ids of the differing session records, sorted by code
// point (byte order of UTF-8), and the names of the other differing parts, in the order
// "order", "history", "projects", "places". Undo entries are not compared.
struct Missed {
    std::vector<std::string> rows;
    std::vector<std::string> parts;

    static Missed between(const Ledger& before, const Ledger& after);
    bool isEmpty() const noexcept { return rows.empty() && parts.empty(); }
    bool operator==(const Missed&) const = default;
};

// The check itself: what is shown against the features read from scratch, a difference to
// `missed`.
void checkFromScratch(Today& today) noexcept;

// Coded as {"inner": the wrapped step's own object}; named "Audited<" + its name + ">".
template <class S>
struct Audited {
    static_assert(std::is_same_v<typename S::Target, Today>, "only a Today step can be audited");
    using Target = Today;
    S inner;

    static const std::string& traceName() {
        static const std::string name = genericName("Audited", traceNameOf<S>());
        return name;
    }
    static constexpr auto fields() { return std::tuple{field("inner", &Audited::inner)}; }

    // The wrapped step's result, unchanged; the comparison runs whatever it is.
    StepResult run(Today& today) const noexcept {
        StepResult result = inner.run(today);
        if (!today.checkLater()) checkFromScratch(today);
        return result;
    }
    bool operator==(const Audited&) const = default;
    BC_FIELDS_JSON(Audited)
};

}  // namespace brindlecove
