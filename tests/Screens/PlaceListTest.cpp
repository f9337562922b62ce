/*
 * Builds a PlaceList from a snapshot and checks the bar on top, the ambient section, the hooks
 * that outside code can plug in, and how rows survive a redraw. The rig holds the snapshot and
 * records sent triggers, while a HUDEnvironment ties the rig's parts together and carries hooks
 * and memory shared by the lists built on it. Lists read their place from the rig's current
 * snapshot, so a change is first shown to the HUD and then passed to refresh. Child widgets are
 * looked up by type or object name.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "Core/WindowTriggers.h"
#include "Screens/AmbientSection.h"
#include "Screens/PlaceBarView.h"
#include "Screens/PlaceList.h"
#include "Screens/RowWidget.h"
#include "Screens/SessionRow.h"
#include "Screens/ViewStyle.h"
#include "ScreensModel/RowText.h"
#include "support/QtApp.h"
#include "support/ScreensFixture.h"
#include "support/ScreensRig.h"

namespace brindlecove {
namespace {

// The first click only turns the button into its question and sends nothing. The list is then
// destroyed and rebuilt on the same environment, which is what carries the pending question over
// to the new button.
TEST(PlaceListWidget, BinBarAsksBeforeDelivering) {
    testing::qtApp();
    auto places = testing::fourPlaces();
    places[3].bar = BarInfo{"1 ended", std::string("Empty Bin"), BarInfo::Confirm{"Delete 1?", "Deleted for good."}};
    testing::ScreensRig rig(testing::screensSnapshot({testing::endedRecord("e", 5, false, false, "bin")}, {}, places));
    HUDEnvironment env{.hud = rig.hud(), .window = rig.window, .nav = rig.nav, .drag = rig.drag};
    {
        PlaceList list(rig.hud().snapshot().places()[3], env);
        auto* bar = list.findChild<PlaceBarView*>();
        ASSERT_NE(bar, nullptr);
        bar->button()->click();
        EXPECT_TRUE(rig.sent().empty());
        EXPECT_EQ(bar->button()->text(), "Delete 1?");
        EXPECT_EQ(bar->note(), "Deleted for good.");
    }
    // A redrawn list keeps the question; the second click delivers.
    PlaceList list(rig.hud().snapshot().places()[3], env);
    auto* bar = list.findChild<PlaceBarView*>();
    EXPECT_EQ(bar->button()->text(), "Delete 1?");
    bar->button()->click();
    // Stops the test before the index below if nothing was sent.
    ASSERT_EQ(rig.sent().size(), 1u);
    EXPECT_EQ(rig.sent()[0], AnyTrigger(RunPlaceBar{"bin"}));
    // Delivering also ends the question, so a further click would have to ask again.
    EXPECT_EQ(bar->button()->text(), "Empty Bin");
}

TEST(PlaceListWidget, TheBarsButtonIsASmallControlAtEveryTextScale) {
    testing::qtApp();
    auto places = testing::fourPlaces();
    places[3].bar = BarInfo{"1 ended", std::string("Empty Bin"), std::nullopt};
    // The loops below zoom until the scale is within 0.05 of k, so a zoom step has to be small
    // enough to land in that band.
    for (double k : {0.7, 1.0, 1.5, 2.0}) {
        testing::ScreensRig rig(testing::screensSnapshot({testing::endedRecord("e", 5, false, false, "bin")}, {}, places));
        while (rig.window.textScale() < k - 0.05) rig.window.zoom(+1);
        while (rig.window.textScale() > k + 0.05) rig.window.zoom(-1);
        HUDEnvironment env{.hud = rig.hud(), .window = rig.window, .nav = rig.nav, .drag = rig.drag};
        PlaceList list(rig.hud().snapshot().places()[3], env);
        auto* bar = list.findChild<PlaceBarView*>();
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(bar->button(), nullptr);
        // Rounded to whole pixels with halves going up: 0.7 gives 7.7 and so 8, and 1.5 gives 16.5
        // and so 17.
        EXPECT_EQ(bar->button()->font().pixelSize(), std::lround(11 * k)) << k;
        // Lower than a button of the bar's own text size.
        QPushButton regular(bar->button()->text());
        regular.setFont(ViewStyle::font(TextScale::body(k)));
        EXPECT_LT(bar->button()->sizeHint().height(), regular.sizeHint().height()) << k;
    }
}

TEST(PlaceListWidget, BarConfirmationRevertsAndOutlivesItsEnvironment) {
    testing::qtApp();
    auto places = testing::fourPlaces();
    places[3].bar = BarInfo{"1 ended", std::string("Empty Bin"), BarInfo::Confirm{"Delete 1?", "Deleted for good."}};
    testing::ScreensRig rig(testing::screensSnapshot({testing::endedRecord("e", 5, false, false, "bin")}, {}, places));
    // Held by pointer so that the test can destroy it midway while the rig it refers to lives on.
    auto env = std::make_unique<HUDEnvironment>(HUDEnvironment{
        .hud = rig.hud(),
        .window = rig.window,
        .nav = rig.nav,
        .drag = rig.drag,
    });
    // Sets how long a question stays before it lapses. It must be set before the click that starts
    // the wait.
    env->memory.barConfirmWait = 1;
    {
        PlaceList list(rig.hud().snapshot().places()[3], *env);
        auto* bar = list.findChild<PlaceBarView*>();
        ASSERT_NE(bar, nullptr);
        bar->button()->click();
        ASSERT_EQ(bar->button()->text(), "Delete 1?");
        // The label goes back without a second click; the wait keeps the event loop running, which
        // the timer needs.
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->button()->text() == "Empty Bin"; }, 2000));
    }
    // The list and its environment go before the confirmation's timer fires.
    {
        auto list = std::make_unique<PlaceList>(rig.hud().snapshot().places()[3], *env);
        // Leaves a question pending as the list goes away at the end of this block.
        list->findChild<PlaceBarView*>()->button()->click();
    }
    env.reset();
    bool later = false;
    // Keeps the event loop turning for 20 ms after the environment is gone, so a timer left behind
    // has a chance to fire. The test passes if that neither crashes nor sends a trigger.
    QTimer::singleShot(20, [&] { later = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return later; }, 2000));
    EXPECT_TRUE(rig.sent().empty());
}

TEST(PlaceListWidget, AmbientSectionToggles) {
    testing::qtApp();
    testing::ScreensRig rig(testing::screensSnapshot({testing::liveRecord("a", testing::ambientLive()),
                                                      testing::liveRecord("b", testing::ambientLive())}));
    HUDEnvironment env{.hud = rig.hud(), .window = rig.window, .nav = rig.nav, .drag = rig.drag};
    PlaceList list(rig.hud().snapshot().places()[0], env);
    auto* ambient = list.findChild<AmbientSection*>();
    ASSERT_NE(ambient, nullptr);
    // The header counts both ambient sessions, although the section starts closed.
    EXPECT_EQ(ambient->headerText(), QString::fromUtf8("Ambient \u00B7 2"));
    EXPECT_FALSE(ambient->open());
    ambient->toggle();
    EXPECT_TRUE(ambient->open());
    EXPECT_EQ(list.findChild<QWidget*>("noGroup"), nullptr);
}

TEST(PlaceListWidget, RowsGoThroughTheHooks) {
    testing::qtApp();
    auto grouped = testing::liveRecord("g", testing::liveState("done"), "desk", "Brook");
    testing::ScreensRig rig(testing::screensSnapshot({grouped, testing::liveRecord("l", testing::liveState("done"))},
                                                     {testing::project("Brook", {"g"})}));
    HUDEnvironment env{.hud = rig.hud(), .window = rig.window, .nav = rig.nav, .drag = rig.drag};
    std::vector<std::string> decorated;
    std::vector<std::string> headers;
    // The hooks have to be in place before the list is constructed, since its constructor already
    // calls them. This one notes the id and hands back the same row, so the list is laid out as
    // usual.
    env.hooks.decorateRow = [&](RowWidget* row, const RowPlacement&) -> QWidget* {
        decorated.push_back(row->id());
        return row;
    };
    env.hooks.groupHeader = [&](const ProjectRecord& g, const PlaceInfo&) -> QWidget* {
        headers.push_back(g.name);
        // Created without a parent and handed over to the list.
        return new QLabel(QString::fromStdString(g.name));
    };
    // An empty function is enough: the rows report a menu because the hook is set, whatever it
    // adds.
    env.hooks.sessionMenu = [](QMenu&, const SessionRecord&) {};
    PlaceList list(rig.hud().snapshot().places()[0], env);
    // The grouped session comes before the loose one, though the snapshot here would allow either
    // to be recorded first.
    EXPECT_EQ(decorated, (std::vector<std::string>{"g", "l"}));
    EXPECT_EQ(headers, (std::vector<std::string>{"Brook"}));
    EXPECT_NE(list.findChild<QWidget*>("divider"), nullptr);
    EXPECT_NE(list.findChild<QWidget*>("noGroup"), nullptr);
    for (auto* row : list.rows()) EXPECT_TRUE(row->hasMenu());
}

// A long list (several chunks of entries) redrawn through a series of snapshots: after
// each, the rows are the snapshot's in its order, each shows its own record's text,
// they stack one under the other on screen, and every row whose record did not
// change is the same widget as before.
TEST(PlaceListWidget, ALongListFollowsChangesRemovalsAndMovesWithoutStaleRows) {
    testing::qtApp();
    std::vector<SessionRecord> records;
    for (int i = 0; i < 150; ++i) records.push_back(testing::liveRecord("r" + std::to_string(i), testing::liveState("done")));
    testing::ScreensRig rig(testing::screensSnapshot(records));
    // The clock is fixed at 5000, the same time the expected subtitle is computed for below, so
    // ages in the text cannot drift during the test.
    HUDEnvironment env{.hud = rig.hud(), .window = rig.window, .nav = rig.nav, .drag = rig.drag, .now = [] { return 5000.0; }};
    PlaceList list(rig.hud().snapshot().places()[0], env);
    list.resize(320, 100);
    list.show();

    // Returns a reference into records, good until the vector changes, and the id must be present.
    const auto find = [&](const std::string& id) -> SessionRecord& {
        return *std::find_if(records.begin(), records.end(), [&](const SessionRecord& r) { return r.id == id; });
    };
    // One change to the records, applied on top of what the earlier steps left. The row count goes
    // 150, 148, 148, 208 and 108.
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> changed;  // the rows whose widgets may be new or redrawn
    };
    const std::vector<Step> steps = {
        {"a title and a state change deep in the list",
         [&] {
             find("r100").title = "Renamed";
             find("r100").life = Life::live(testing::liveState("waiting", 1000, std::string("permission")));
         },
         {"r100"}},
        {"rows go from the first and a later chunk",
         [&] {
             std::erase_if(records, [](const SessionRecord& r) { return r.id == "r3" || r.id == "r120"; });
         },
         {}},
        {"the last row moves to the top and the first to the bottom",
         [&] {
             // The first rotation brings r149 to the front and pushes r0 to second place; the next
             // one, starting at index 1, sends r0 to the end. The result is r149, r1, r2, r4 and
             // so on up to r148, then r0.
             std::rotate(records.begin(), records.end() - 1, records.end());
             std::rotate(records.begin() + 1, records.begin() + 2, records.end());
         },
         {"r149", "r0"}},
        {"sixty rows arrive in the middle",
         [&] {
             std::vector<SessionRecord> fresh;
             for (int i = 0; i < 60; ++i) fresh.push_back(testing::liveRecord("n" + std::to_string(i), testing::liveState("working", 4990)));
             // Placed at index 70, so when the next step removes a hundred rows it takes 70 older
             // ones and n0 to n29, and the list then begins with n30.
             records.insert(records.begin() + 70, fresh.begin(), fresh.end());
         },
         {}},
        {"the first hundred go", [&] { records.erase(records.begin(), records.begin() + 100); }, {}},
    };
    for (const auto& step : steps) {
        std::map<std::string, RowWidget*> before;
        // Taken before the refresh. Some of these widgets may be deleted by it, so the pointers
        // are only compared later and never followed.
        for (RowWidget* row : list.rows()) before[row->id()] = row;
        step.change();
        // The HUD must have the new snapshot first, because the refresh on the next line reads its
        // place from there.
        rig.hud().show(testing::screensSnapshot(records));
        list.refresh(rig.hud().snapshot().places()[0]);

        const auto rows = list.rows();
        // Equal sizes make it valid to index records with the row's position.
        ASSERT_EQ(rows.size(), records.size()) << step.what;
        // Starts at -1 so that a first row at the very top, 0, passes the strict comparison.
        int bottom = -1;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto* row = qobject_cast<SessionRow*>(rows[i]);
            ASSERT_NE(row, nullptr) << step.what;
            const SessionRecord& r = records[i];
            EXPECT_EQ(row->id(), r.id) << step.what;
            EXPECT_EQ(row->title(), QString::fromStdString(r.title)) << step.what << " " << r.id;
            EXPECT_EQ(row->subtitle(), QString::fromStdString(RowText::subtitle(r, *r.life.live(), 5000)))
                << step.what << " " << r.id;
            EXPECT_TRUE(row->isVisibleTo(&list)) << step.what << " " << r.id;
            // On screen inside every container up to the list, under the row before it.
            const QRect at(row->mapTo(&list, QPoint(0, 0)), row->size());
            // A row can count as visible and still be cut off by a container of the wrong height,
            // so every ancestor below the list must hold it whole.
            for (QWidget* w = row->parentWidget(); w != &list; w = w->parentWidget())
                EXPECT_TRUE(QRect(w->mapTo(&list, QPoint(0, 0)), w->size()).contains(at)) << step.what << " " << r.id;
            // QRect's bottom is its last pixel inside: a row at 0 with height 20 ends at 19, and
            // the next may start at 20. Equal values would mean an overlap.
            EXPECT_GT(at.top(), bottom) << step.what << " " << r.id;
            bottom = at.bottom();
            const bool mayChange = std::find(step.changed.begin(), step.changed.end(), r.id) != step.changed.end();
            // Rows that have just arrived have no earlier widget, and those named by the step may
            // have a new one; all others must keep theirs.
            if (auto kept = before.find(r.id); kept != before.end() && !mayChange) {
                EXPECT_EQ(kept->second, row) << step.what << " " << r.id;
            }
        }
    }
}

}  // namespace
}  // namespace brindlecove
