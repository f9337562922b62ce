#pragma once

// The audited reload: a Today step that wraps another Today step, projects the ledger before
// and after it, and reports what the wrapped step changed (what the change signals had not
// brought in) as `Missed`. It changes nothing in what the program shows.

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
        Ledger before = today.record();
        // From scratch: what the reloads by difference would miss shows in the comparison.
        today.fromScratch(true);
        StepResult result = inner.run(today);
        today.fromScratch(false);
        Ledger after = today.record();
        Missed missed = Missed::between(before, after);
        if (!missed.isEmpty()) today.missed(missed);
        return result;
    }
    bool operator==(const Audited&) const = default;
    BC_FIELDS_JSON(Audited)
};

}  // namespace brindlecove
