/*
 * Checks the single place behaviours first, then the four places built from them. Everything is a
 * plain answer: records or a session id go in, and a list of steps or a bar description comes out,
 * with no step carried out. A place joins the steps of its behaviours in their order, but takes
 * its bar and the bar's action from one behaviour. A move is the leaving steps of the old place
 * followed by the arriving steps of the new one.
 */
#include <gtest/gtest.h>

#include "Core/ArchivePort.h"
#include "Core/RuntimePort.h"
#include "Core/Today.h"
#include "PlacesFeature/Place.h"
#include "PlacesFeature/PlacesState.h"
#include "PlacesTestSupport.h"

namespace brindlecove::testing {
namespace {

using Ids = std::vector<std::string>;
using Steps = std::vector<AnyStep>;

TEST(PlaceBehaviors, DefaultsNameNothing) {
    const PlaceBehavior plain;
    const Drawer other;
    // The record is ended and lies in the Bin, so an emptying or keeping behaviour would have
    // something to answer; the base class still gives nothing.
    const RecordList records{filed("a", PlaceIDs::bin, ended())};
    EXPECT_TRUE(plain.arriving("a").empty());
    EXPECT_TRUE(plain.leaving("a", other).empty());
    EXPECT_TRUE(plain.reopening("a").empty());
    EXPECT_TRUE(plain.tending(records).empty());
    EXPECT_FALSE(plain.keepsTranscripts());
    EXPECT_FALSE(plain.bar(records));
    EXPECT_TRUE(plain.barAction(records).empty());
    EXPECT_FALSE(plain.clearsInto());
}

TEST(PlaceBehaviors, EmptiesOneEndedAmongLiveOnes) {
    const Empties empties{"Empty Bin"};
    const RecordList records{filed("live", PlaceIDs::bin), filed("gone", PlaceIDs::bin, ended())};
    // Two records but one ended, so both the note and the confirmation count 1; live sessions are
    // left out of the number the user is asked to confirm.
    EXPECT_EQ(empties.bar(records),
              (BarInfo{"1 ended", "Empty Bin",
                       BarInfo::Confirm{"Delete 1?",
                                        "Deleted for good: not in Closed either. Their transcripts stay in "
                                        "Kept Transcripts."}}));
    // For each ended session the order is keep, erase, release, and one reload closes the whole
    // list. The flag is true here, where a plain arrival in the Bin passes false.
    EXPECT_EQ(describe(empties.barAction(records)),
              describe(Steps{KeepForever{"gone", true}, EraseSession{"gone"}, ReleaseTranscript{"gone"},
                             ReloadFeatures{}}));
}

TEST(PlaceBehaviors, EmptiesCountsEveryEndedInOrderAndNothingWhileAllLive) {
    const Empties empties{"Clear"};
    RecordList records;
    // Even numbers ended plainly and odd ones by a restart. Both kinds count as ended, which is
    // why the note says 12 and not 6.
    for (int i = 0; i < 12; ++i)
        records.push_back(filed("s" + std::to_string(i), PlaceIDs::bin, i % 2 ? byRestart() : ended()));
    auto shown = empties.bar(records);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->note, "12 ended");
    EXPECT_EQ(shown->button, "Clear");
    EXPECT_EQ(shown->confirm->button, "Delete 12?");
    Steps action = empties.barAction(records);
    // Three steps for each of 12 sessions plus the single reload make 37.
    ASSERT_EQ(action.size(), 12u * 3 + 1);
    // Steps 0 to 2 belong to "s0", so index 3 is the first step of "s1", a session ended by a
    // restart.
    EXPECT_EQ(describe({action[3]}), describe({KeepForever{"s1", true}}));

    const RecordList live{filed("a", PlaceIDs::bin), filed("b", PlaceIDs::bin)};
    EXPECT_FALSE(empties.bar(live));
    EXPECT_TRUE(empties.barAction(live).empty()) << "not even a reload";
    // No records at all behaves like all live: no bar.
    EXPECT_FALSE(empties.bar({}));
}

TEST(PlaceBehaviors, ReopensAfterRestartBarsAndActions) {
    const ReopensAfterRestart restart;
    struct Case {
        const char* label;
        RecordList records;
        std::optional<BarInfo> bar;
        Steps action;
    };
    // The note counts each session ended by a restart, but the button and the action leave out
    // those already reopening. With "a" reopening and "b" waiting, the note says 2, the button is
    // a plain "Resume" and just "b" is resumed. Once none is waiting the bar stays as a note
    // without a button.
    const Case cases[] = {
        {"three waiting",
         {filed("a", PlaceIDs::desk, byRestart()), filed("b", PlaceIDs::desk, byRestart()),
          filed("c", PlaceIDs::desk, byRestart())},
         BarInfo{"3 paused by a restart", "Resume all 3", std::nullopt},
         {ResumeSessions{{"a", "b", "c"}}}},
        {"one of two already reopening",
         {filed("a", PlaceIDs::desk, byRestart(true)), filed("b", PlaceIDs::desk, byRestart())},
         BarInfo{"2 paused by a restart", "Resume", std::nullopt},
         {ResumeSessions{{"b"}}}},
        {"both reopening",
         {filed("a", PlaceIDs::desk, byRestart(true)), filed("b", PlaceIDs::desk, byRestart(true))},
         BarInfo{"2 paused by a restart", std::nullopt, std::nullopt},
         {}},
        {"ended without a restart, and live ones",
         {filed("a", PlaceIDs::desk, ended()), filed("b", PlaceIDs::desk)},
         std::nullopt,
         {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(restart.bar(c.records), c.bar) << c.label;
        EXPECT_EQ(describe(restart.barAction(c.records)), describe(c.action)) << c.label;
    }
    // The same plain ended session still counts for emptying.
    EXPECT_TRUE(Empties{"Empty Bin"}.bar(cases[3].records));
}

// With false the behaviour adds no keep on arrival and no tending steps. It still counts as
// keeping transcripts, so it releases on leaving and restores on reopening.
TEST(PlaceBehaviors, KeepsTranscriptsWithoutStartingOnlyHoldsOn) {
    const KeepsTranscripts holds{false};
    const Drawer drawer;
    const FilingCabinet cabinet;
    EXPECT_TRUE(holds.keepsTranscripts());
    EXPECT_TRUE(holds.arriving("a").empty());
    EXPECT_TRUE(holds.tending({filed("a", PlaceIDs::bin)}).empty());
    // The answer depends on the destination: the Drawer does not keep transcripts, so the hold
    // ends, while the Cabinet does, so the hold carries over without a release.
    EXPECT_EQ(describe(holds.leaving("a", drawer)), describe({ReleaseTranscript{"a"}}));
    EXPECT_TRUE(holds.leaving("a", cabinet).empty());
    EXPECT_EQ(describe(holds.reopening("a")), describe({RestoreTranscript{"a"}}));
}

TEST(PlaceBehaviors, KeepsTranscriptsThatStartsKeepsWhatIsNotArchivedThenRefreshes) {
    const KeepsTranscripts keeps{true};
    EXPECT_EQ(describe(keeps.arriving("a")), describe({KeepTranscript{"a"}}));
    // The refresh is asked for even when there are no records to keep.
    EXPECT_EQ(describe(keeps.tending({})), describe({RefreshTranscripts{}}));
    // "kept" is already archived and gets no step. The live "b" and the ended "a" both do, in the
    // order of the records rather than of their ids, and the refresh comes last.
    const RecordList records{filed("b", PlaceIDs::cabinet), filed("kept", PlaceIDs::cabinet, ended(), true),
                             filed("a", PlaceIDs::cabinet, ended())};
    EXPECT_EQ(describe(keeps.tending(records)),
              describe({KeepTranscript{"b"}, KeepTranscript{"a"}, RefreshTranscripts{}}));
}

TEST(PlaceBehaviors, KeepsForeverArrivingAndTending) {
    const KeepsForever forever;
    EXPECT_EQ(describe(forever.arriving("a")), describe({KeepForever{"a", false}}));
    // Both records are already kept forever, one ended and one live. Tending them gives an empty
    // list, since this behaviour has no closing refresh.
    const RecordList kept{filed("a", PlaceIDs::bin, ended(), false, true),
                          filed("b", PlaceIDs::bin, live("done"), false, true)};
    EXPECT_TRUE(forever.tending(kept).empty());
    RecordList mixed = kept;
    mixed.push_back(filed("c", PlaceIDs::bin));
    // "d" goes in front of the kept records and "c" behind them, so the expected "d", "c" shows
    // that the record order is followed and the kept ones between are skipped.
    mixed.insert(mixed.begin(), filed("d", PlaceIDs::bin, ended()));
    EXPECT_EQ(describe(forever.tending(mixed)), describe({KeepForever{"d", false}, KeepForever{"c", false}}));
}

TEST(PlaceBehaviors, ClosesOnArrivalAndClears) {
    EXPECT_EQ(describe(ClosesOnArrival{}.arriving("a")), describe({CloseSession{"a"}}));
    // Clearing adds no steps of its own here; the behaviour just names the place that sessions are
    // cleared into.
    EXPECT_EQ(Clears{PlaceIDs::bin}.clearsInto(), PlaceIDs::bin);
}

// ---- The four places ----

struct FourPlaces {
    const Desk desk;
    const Drawer drawer;
    const FilingCabinet cabinet;
    const Bin bin;
    // An id other than the three compared falls through to the Desk, so the cases below should use
    // the four standard ids.
    const Place& operator[](const PlaceID& id) const {
        if (id == PlaceIDs::drawer) return drawer;
        if (id == PlaceIDs::cabinet) return cabinet;
        if (id == PlaceIDs::bin) return bin;
        return desk;
    }
};

TEST(Places, IdsTitlesHintsAndFixedAnswers) {
    const FourPlaces p;
    struct Case {
        const Place& place;
        const char *id, *title, *hint;
        bool keepsList, keepsTranscripts;
        std::optional<PlaceID> clearsInto;
    };
    // The hints spell their non-ASCII characters as UTF-8 bytes, so the comparison does not depend
    // on how the compiler reads the source file. The Drawer alone names a place to clear into, and
    // the Desk alone keeps no list.
    const Case cases[] = {
        {p.desk, "desk", "Desk", "No sessions", false, false, std::nullopt},
        {p.drawer, "drawer", "Drawer",
         "The drawer is empty. Right-click any session \xE2\x86\x92 Move to \xE2\x96\xB8 Drawer.", true,
         false, PlaceIDs::bin},
        {p.cabinet, "cabinet", "Cabinet",
         "The Cabinet is empty. Right-click any session \xE2\x86\x92 Move to \xE2\x96\xB8 Cabinet.", true,
         true, std::nullopt},
        {p.bin, "bin", "Bin", "The bin is empty. Right-click any session \xE2\x86\x92 Eject \xE2\x8F\x8F.",
         true, true, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.place.id.rawValue, c.id);
        EXPECT_EQ(c.place.title, c.title);
        EXPECT_EQ(c.place.emptyHint, c.hint) << c.id;
        EXPECT_EQ(c.place.keepsList(), c.keepsList) << c.id;
        EXPECT_EQ(c.place.keepsTranscripts(), c.keepsTranscripts) << c.id;
        EXPECT_EQ(c.place.clearsInto(), c.clearsInto) << c.id;
    }
}

TEST(Places, MovesGiveTheLeavingThenTheArrivingSteps) {
    const FourPlaces p;
    const PlaceID desk = PlaceIDs::desk, drawer = PlaceIDs::drawer, cabinet = PlaceIDs::cabinet,
                  bin = PlaceIDs::bin;
    struct Case {
        PlaceID from, to;
        Steps steps;
    };
    // A release appears just where a session goes from the Cabinet or the Bin to the Desk or the
    // Drawer; between Cabinet and Bin the transcript stays held. The arriving order differs by
    // place: the Cabinet keeps before it closes, the Bin closes before it keeps forever.
    const Case cases[] = {
        {desk, drawer, {CloseSession{"s"}}},
        {desk, cabinet, {KeepTranscript{"s"}, CloseSession{"s"}}},
        {desk, bin, {CloseSession{"s"}, KeepForever{"s", false}}},
        {cabinet, bin, {CloseSession{"s"}, KeepForever{"s", false}}},
        {bin, cabinet, {KeepTranscript{"s"}, CloseSession{"s"}}},
        {cabinet, desk, {ReleaseTranscript{"s"}}},
        {bin, drawer, {ReleaseTranscript{"s"}, CloseSession{"s"}}},
        {drawer, desk, {}},
        {cabinet, drawer, {ReleaseTranscript{"s"}, CloseSession{"s"}}},
        {drawer, cabinet, {KeepTranscript{"s"}, CloseSession{"s"}}},
        {bin, desk, {ReleaseTranscript{"s"}}},
        {desk, desk, {}},
    };
    for (const auto& c : cases) {
        // leaving() gets the whole destination place, not just its id, because the release depends
        // on whether that place keeps transcripts.
        Steps steps = p[c.from].leaving("s", p[c.to]);
        Steps arriving = p[c.to].arriving("s");
        steps.insert(steps.end(), arriving.begin(), arriving.end());
        EXPECT_EQ(describe(steps), describe(c.steps)) << c.from.rawValue << " to " << c.to.rawValue;
    }
}

TEST(Places, ReopeningTendingAndBars) {
    const FourPlaces p;
    for (const Place* place : {(const Place*)&p.desk, (const Place*)&p.drawer})
        EXPECT_TRUE(place->reopening("s").empty()) << place->id.rawValue;
    for (const Place* place : {(const Place*)&p.cabinet, (const Place*)&p.bin})
        EXPECT_EQ(describe(place->reopening("s")), describe({RestoreTranscript{"s"}})) << place->id.rawValue;

    // The records name the Desk, yet the Cabinet and the Bin answer for them below. A place does
    // not filter by the record's own place, so a caller must hand it the records that belong to
    // it.
    const RecordList records{filed("live", PlaceIDs::desk), filed("paused", PlaceIDs::desk, byRestart()),
                             filed("ended", PlaceIDs::desk, ended(), true, true)};
    EXPECT_TRUE(p.drawer.tending(records).empty());
    EXPECT_EQ(describe(p.cabinet.tending(records)),
              describe({KeepTranscript{"live"}, KeepTranscript{"paused"}, RefreshTranscripts{}}));
    // The third record is both archived and kept forever, so neither the Cabinet nor the Bin asks
    // for it again.
    EXPECT_EQ(describe(p.bin.tending(records)),
              describe({KeepForever{"live", false}, KeepForever{"paused", false}}));

    EXPECT_FALSE(p.drawer.bar(records));
    EXPECT_FALSE(p.cabinet.bar(records));
    EXPECT_TRUE(p.drawer.barAction(records).empty());
    EXPECT_TRUE(p.cabinet.barAction(records).empty());
    EXPECT_EQ(p.desk.bar(records), (BarInfo{"1 paused by a restart", "Resume", std::nullopt}));
    EXPECT_EQ(describe(p.desk.barAction(records)), describe({ResumeSessions{{"paused"}}}));
    // The paused session counts as ended too, so the Bin shows 2, and its action has 2 * 3 + 1 = 7
    // steps.
    EXPECT_EQ(p.bin.bar(records)->note, "2 ended");
    EXPECT_EQ(p.bin.barAction(records).size(), 7u);

    const RecordList live{filed("a", PlaceIDs::bin)};
    EXPECT_FALSE(p.desk.bar(live));
    EXPECT_FALSE(p.bin.bar(live));
    EXPECT_TRUE(p.bin.barAction(live).empty());
}

TEST(Places, BarActionBelongsToTheBehaviourWhoseBarIsShown) {
    // A restart bar first, an emptying bar second: the first bar shown wins, with its action.
    const Place both{
        "both",
        "Both",
        "",
        {std::make_shared<const ReopensAfterRestart>(), std::make_shared<const Empties>("Empty")}};
    // Nothing here was ended by a restart, so the first behaviour shows no bar and the second one
    // answers: three steps for "a" and one reload.
    const RecordList onlyEnded{filed("a", "both", ended())};
    EXPECT_EQ(both.bar(onlyEnded)->note, "1 ended");
    EXPECT_EQ(both.barAction(onlyEnded).size(), 4u);
    // Both reopening: the restart bar shows without a button and its action, none, is taken.
    const RecordList reopening{filed("a", "both", byRestart(true))};
    EXPECT_EQ(both.bar(reopening)->note, "1 paused by a restart");
    EXPECT_TRUE(both.barAction(reopening).empty());
}

TEST(Places, EqualByIdAndHoldingByTheirSets) {
    const Drawer drawer;
    // The title, hint and behaviours differ from the Drawer's, so equality can rest on the id
    // alone.
    const Place same{PlaceIDs::drawer, "Other", "", {}};
    EXPECT_TRUE(drawer == same);
    EXPECT_FALSE(drawer == Bin{});

    const PlacesState state({{PlaceIDs::drawer, {"a"}}}, false);
    EXPECT_TRUE(drawer.holds("a", state));
    EXPECT_FALSE(drawer.holds("b", state));
    EXPECT_FALSE(Bin{}.holds("a", state));
    // The Desk holds even an id that is filed in the Drawer. A lookup therefore has to ask the
    // Desk last, or no other place would ever be found.
    EXPECT_TRUE(Desk{}.holds("a", state));
    EXPECT_TRUE(Desk{}.holds("anything", PlacesState{}));
}

}  // namespace
}  // namespace brindlecove::testing
