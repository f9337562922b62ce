/*
 * Checks how two ledgers are compared and how a wrapping step reports what the comparison finds.
 * The first tests build pairs of ledgers from plain parts and read the record ids and part names
 * that Missed::between returns. The later tests load a recording Today with two projections, run
 * Audited around an inner step and read the call log. That log fixes the order: the inner step's
 * own calls, then shown(), then afresh(), then missed(...) when the two readings differ.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CatalogueTestSupport.h"
#include "Core/Ledger.h"
#include "Core/Undo.h"

namespace brindlecove {
namespace {

using testing::RecordingToday;
using Ids = std::vector<std::string>;

// The start time is fixed, so two calls with the same arguments build equal records, and a test
// that changes one field knows it is the sole difference.
SessionRecord live(const std::string& id, const std::string& state = "working") {
    SessionRecord r;
    r.id = id;
    r.title = "Title of " + id;
    r.place = PlaceID::desk;
    Live l;
    l.state = state;
    l.since = 1714564800;
    r.life = Life::live(l);
    return r;
}

// Keeps the six Ledger arguments as open fields, so a test can copy a whole set, alter one part
// and build again. make() is const and leaves the parts as they were.
struct LedgerParts6 {
    std::vector<SessionRecord> records;
    Ids order;
    Ids history;
    Ledger::Projects projects;
    Ledger::Places places;
    Ledger::UndoEntries undo;
    Ledger make() const { return Ledger(records, order, history, projects, places, undo); }
};

TEST(Missed, ListsRecordsOnOneSideOrDifferingInAnyField) {
    LedgerParts6 before{{live("a"), live("b"), live("c"), live("d")}, {}, {}, {}, {}, {}};
    LedgerParts6 after = before;
    // Dropping a and adding e leaves one record on each side only. b moves from index 1 to index 0
    // but is otherwise equal, so it must stay out of the rows. After this line index 1 is c and
    // index 2 is d.
    after.records = {live("b"), live("c"), live("d"), live("e")};
    after.records[1].flagged = true;          // c: flag only
    after.records[2].place = PlaceID("bin");  // d: place only
    Missed m = Missed::between(before.make(), after.make());
    EXPECT_EQ(m.rows, (Ids{"a", "c", "d", "e"}));
    EXPECT_TRUE(m.parts.empty());
    EXPECT_FALSE(m.isEmpty());
}

TEST(Missed, RowsAreSortedByCodePointWhateverOrderTheLedgersHold) {
    LedgerParts6 before{{live("zeta"), live("alpha")}, {"zeta", "alpha"}, {}, {}, {}, {}};
    LedgerParts6 after{
        {live("\u00E9t\u00E9"), live("Zulu"), live("beta")}, {"zeta", "alpha"}, {}, {}, {}, {}};
    Missed m = Missed::between(before.make(), after.make());
    EXPECT_EQ(m.rows, (Ids{"Zulu", "alpha", "beta", "zeta", "\u00E9t\u00E9"}));
}

TEST(Missed, NamesTheOtherPartsInTheirOwnOrderAndIgnoresUndo) {
    PlaceInfo desk{PlaceID::desk, "Desk", "Nothing here", std::nullopt, std::nullopt};
    LedgerParts6 before{{live("a"), live("b")}, {"a", "b"}, {"a"}, {}, {desk}, {}};
    LedgerParts6 after = before;
    after.order = {"b", "a"};
    // A change inside one entry is enough to name the whole part: the title differs while the list
    // still has one place.
    after.places[0].title = "Today";
    Missed m = Missed::between(before.make(), after.make());
    EXPECT_TRUE(m.rows.empty());
    EXPECT_EQ(m.parts, (Ids{"order", "places"}));

    // The four parts are changed in the order history, projects, order, places, so the expected
    // names show a fixed order and not the order of the edits.
    LedgerParts6 all = before;
    all.history = {};
    all.projects = {ProjectRecord{"Web", {"a"}, std::nullopt, {}}};
    all.order = {};
    all.places = {};
    EXPECT_EQ(Missed::between(before.make(), all.make()).parts,
              (Ids{"order", "history", "projects", "places"}));

    // The undo list is the only thing that differs here, and the result must still count as empty.
    LedgerParts6 undone = before;
    undone.undo = {UndoEntry{1, "Moved a", true, {}}};
    EXPECT_TRUE(Missed::between(before.make(), undone.make()).isEmpty());
    EXPECT_TRUE(Missed::between(before.make(), before.make()).isEmpty());
}

// A Today step that fails, to show the comparison runs whatever the inner result is.
struct Faltering {
    static constexpr std::string_view kTraceName = "Faltering";
    using Target = Today;
    // With no fields the step has nothing to code.
    static constexpr auto fields() { return std::tuple<>{}; }
    StepResult run(Today& today) const noexcept {
        // Unlike ReloadFeatures, this step makes no settle() call, so the log shows exactly what
        // the inner step did before the comparison began.
        today.reloadAll();
        return StepResult::failed(StepFailure::noTarget("Faltering"));
    }
    BC_RECORD(Faltering)
};

// The ordinary reload first, then what it shows beside the features read from scratch.
TEST(Audited, ComparesWhatTheInnerStepLeftShownWithAReadingFromScratch) {
    RecordingToday today;
    LedgerParts6 shown{{live("a")}, {"a"}, {}, {}, {}, {}};
    LedgerParts6 afresh{{live("a", "done")}, {"a"}, {}, {}, {}, {}};
    // The two projections differ only in the state of a, "working" against "done", so the report
    // holds the row a and no parts.
    today.projections = {shown.make(), afresh.make()};
    EXPECT_TRUE(Audited<ReloadFeatures>{}.run(today).isDone());
    EXPECT_EQ(today.calls, (Ids{"reloadAll()", "settle()", "shown()", "afresh()", "missed([a], [])"}));
    ASSERT_EQ(today.reported.size(), 1u);
    EXPECT_EQ(today.reported[0], (Missed{{"a"}, {}}));
}

TEST(Audited, NoDifferenceMeansNoReport) {
    RecordingToday today;
    LedgerParts6 same{{live("a")}, {"a"}, {}, {}, {}, {}};
    today.projections = {same.make(), same.make()};
    Audited<ReloadFeatures>{}.run(today);
    // The log ends at afresh(): both readings are still taken, but an empty comparison makes no
    // missed(...) call.
    EXPECT_EQ(today.calls, (Ids{"reloadAll()", "settle()", "shown()", "afresh()"}));
    EXPECT_TRUE(today.reported.empty());
}

TEST(Audited, ReturnsTheInnerResultUnchangedAndStillCompares) {
    RecordingToday today;
    LedgerParts6 before{{live("a")}, {}, {}, {}, {}, {}};
    // The second reading is an empty ledger, so a exists on one side only. The first ledger has an
    // empty order too, which keeps the list of parts empty.
    today.projections = {before.make(), Ledger()};
    StepResult result = Audited<Faltering>{}.run(today);
    EXPECT_EQ(result, StepResult::failed(StepFailure::noTarget("Faltering")));
    EXPECT_EQ(today.calls, (Ids{"reloadAll()", "shown()", "afresh()", "missed([a], [])"}));
}

TEST(Audited, CodesTheInnerStepUnderInner) {
    testing::expectCodes(Audited<ReloadFeatures>{}, R"({"inner":{}})");
    // The inner key is required even though ReloadFeatures has no fields of its own to read.
    EXPECT_NE(testing::readError<Audited<ReloadFeatures>>("{}"), "");
    EXPECT_EQ(AnyStep(Audited<ReloadFeatures>{}).traceName(), "Audited<ReloadFeatures>");
    EXPECT_EQ(AnyStep(Audited<Faltering>{}).traceName(), "Audited<Faltering>");
}

}  // namespace
}  // namespace brindlecove
